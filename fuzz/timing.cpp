// The entry libFuzzer calls in the fuzz executables: the target's own entry
// (renamed at its compile) timed and counted, and at the end the figures in
// the file VGALAB_FUZZ_STATS names and the slowest input in VGALAB_FUZZ_SLOWEST.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host/settings_names.h"

extern "C" int VgalabFuzzOneInput(const uint8_t* data, size_t size);

namespace {

struct Figures {
    uint64_t executions = 0;
    double slowest_ms = 0;
    std::vector<uint8_t> slowest;

    // libFuzzer leaves through exit() at the end of its time; on a fault it
    // leaves at once, and its own report stands.
    ~Figures() {
        const char* path = std::getenv(pc::kFuzzStatsVariable);
        if (!path || !*path) return;
        if (std::FILE* out = std::fopen(path, "w")) {
            std::fprintf(out, "executions %llu\nslowest_ms %.3f\nslowest_bytes %zu\n",
                         static_cast<unsigned long long>(executions), slowest_ms, slowest.size());
            std::fclose(out);
        }
        const char* slowest_path = std::getenv(pc::kFuzzSlowestVariable);
        if (!slowest_path || !*slowest_path) return;
        if (std::FILE* out = std::fopen(slowest_path, "wb")) {
            std::fwrite(slowest.data(), 1, slowest.size(), out);
            std::fclose(out);
        }
    }
};

Figures g_figures;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto start = std::chrono::steady_clock::now();
    const int result = VgalabFuzzOneInput(data, size);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++g_figures.executions;
    if (ms > g_figures.slowest_ms) {
        g_figures.slowest_ms = ms;
        g_figures.slowest.assign(data, data + size);
    }
    return result;
}
