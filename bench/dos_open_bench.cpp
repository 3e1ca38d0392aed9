// Opening a file by its DOS name: the name as given (one host open), and a
// name that only matches in another case, which reads its folder once.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/pc.h"
#include "tests/support/machine.h"

namespace {

namespace fs = std::filesystem;

// A folder of COUNT files, ice2.bmp among them.
class Folder {
public:
    explicit Folder(int count) {
        char pattern[] = "/tmp/vgalab-dos-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;  // the runs then find nothing to open
        path_ = pattern;
        for (int i = 0; i < count - 1; ++i) Touch("pic" + std::to_string(i) + ".bmp");
        Touch("ice2.bmp");
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    std::string Name(const char* leaf) const { return path_.empty() ? "" : (path_ / leaf).string(); }

private:
    void Touch(const std::string& leaf) const {
        if (std::FILE* f = std::fopen((path_ / leaf).c_str(), "w")) std::fclose(f);
    }

    fs::path path_;
};

void OpenAndClose(benchmark::State& state, const char* leaf) {
    vgalab_test::TestMachine m;
    const Folder folder(static_cast<int>(state.range(0)));
    const std::string name = folder.Name(leaf);
    for (auto _ : state) {
        pc::File file;
        pc::OpenForReading(file, name, 128);
        if (pc::LastFileError() != 0) {
            state.SkipWithError("not opened");
            break;
        }
        pc::CloseFile(file);
        pc::LastFileError();
    }
}

void BM_DosOpenAsGiven(benchmark::State& state) { OpenAndClose(state, "ice2.bmp"); }
void BM_DosOpenFoldingCase(benchmark::State& state) { OpenAndClose(state, "ICE2.BMP"); }

BENCHMARK(BM_DosOpenAsGiven)->Arg(16)->Arg(1000);
BENCHMARK(BM_DosOpenFoldingCase)->Arg(16)->Arg(1000);

}  // namespace
