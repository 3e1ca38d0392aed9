// A fuzz target's inputs replayed in an ordinary build: every file of each
// folder given (in name order), or each file given, through
// LLVMFuzzerTestOneInput. A fault ends the process, which fails the test.
// With --twice every input is replayed a second time after all the others,
// and each run must end as it did the first time: what a reset misses shows
// as a run that ends otherwise after another input.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    bool twice = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--twice") {
            twice = true;
            continue;
        }
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(argv[i], error)) {
                if (entry.is_regular_file(error)) files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::is_regular_file(argv[i], error)) {
            inputs.emplace_back(argv[i]);
        } else {
            std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs (usage: %s [--twice] FOLDER|FILE...)\n", argv[0]);
        return 2;
    }
    double slowest_ms = -1;
    fs::path slowest;
    vgalab_fuzz::KeepOutcomes(twice);
    std::vector<std::vector<uint64_t>> outcomes;
    for (size_t n = 0; n < (twice ? 2 * inputs.size() : inputs.size()); ++n) {
        const fs::path& path = inputs[n % inputs.size()];
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        // A copy of exactly the input's size, so that a read past its end is caught.
        std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms > slowest_ms) {
            slowest_ms = ms;
            slowest = path;
        }
        if (!twice) continue;
        std::vector<uint64_t> ended = vgalab_fuzz::TakeOutcomes();
        if (n < inputs.size()) {
            outcomes.push_back(std::move(ended));
        } else if (ended != outcomes[n - inputs.size()]) {
            std::fprintf(stderr, "replay: %s ends otherwise when replayed after the other inputs: state is left over "
                                 "between runs\n", path.c_str());
            return 1;
        }
    }
    std::printf("replay: %zu inputs%s, the slowest %.3f ms (%s)\n", inputs.size(), twice ? " twice" : "", slowest_ms,
                slowest.c_str());
    return 0;
}
