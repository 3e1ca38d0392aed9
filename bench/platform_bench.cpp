// The platform's hot paths: a pixel store against a plain byte store, the
// whole image frame, scanout of a mode 13h frame, and a whole headless run.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bufread/bufread.h"
#include "palette/image_frame.h"
#include "platform/machine.h"
#include "tests/support/machine.h"
#include "platform/devices/scanout.h"
#include "platform/host/settings_names.h"
#include "video/video.h"

namespace {

// One emulated PC for the benchmark process, with a command line of its own.
using BenchMachine = vgalab_test::TestMachine;

std::string Sample(const char* name) { return std::string(VGALAB_SOURCE_DIR) + "/samples/" + name; }

void BM_PlainByteStore320x200(benchmark::State& state) {
    std::vector<uint8_t> screen(64000);
    uint8_t colour = 0;
    for (auto _ : state) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) screen[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(colour + x);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
        ++colour;
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PlainByteStore320x200);

// The same stores one at a time, as a program's pixel loop makes them (the
// compiler may not merge or vectorise a volatile store).
void BM_PlainByteStoreOneAtATime(benchmark::State& state) {
    std::vector<uint8_t> screen(64000);
    volatile uint8_t* out = screen.data();
    uint8_t colour = 0;
    for (auto _ : state) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) out[y * 320 + x] = static_cast<uint8_t>(colour + x);
        ++colour;
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PlainByteStoreOneAtATime);

void BM_PutPixelMode13h(benchmark::State& state) {
    BenchMachine m;
    SetVideoMode(0x13);
    uint8_t colour = 0;
    for (auto _ : state) {
        for (int16_t y = 0; y < 200; ++y)
            for (int16_t x = 0; x < 320; ++x) PutPixel(x, y, static_cast<uint8_t>(colour + x));
        benchmark::ClobberMemory();
        ++colour;
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PutPixelMode13h);

// VBE mode 101h, 640 x 480: five window moves a frame, one per 64 KB bank.
void BM_PutPixelMode101h(benchmark::State& state) {
    BenchMachine m;
    SetVideoMode(0x101);
    uint8_t colour = 0;
    for (auto _ : state) {
        for (int16_t y = 0; y < 480; ++y)
            for (int16_t x = 0; x < 640; ++x) PutPixel(x, y, static_cast<uint8_t>(colour + x));
        benchmark::ClobberMemory();
        ++colour;
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PutPixelMode101h);

void BM_PutPixelRowMode13h(benchmark::State& state) {
    BenchMachine m;
    SetVideoMode(0x13);
    uint8_t row[320];
    uint8_t colour = 0;
    for (auto _ : state) {
        for (int x = 0; x < 320; ++x) row[x] = static_cast<uint8_t>(colour + x);
        for (int16_t y = 0; y < 200; ++y) PutPixelRow(0, y, row, 320);
        benchmark::ClobberMemory();
        ++colour;
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PutPixelRowMode13h);

PaletteEntry g_palette[256];

void BM_ImageFrame65078Bytes(benchmark::State& state) {
    BenchMachine m("svga", false, {"viewbmp", Sample("astronaut.bmp")});
    for (auto _ : state) {
        RunFrame(g_palette);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImageFrame65078Bytes)->Unit(benchmark::kMicrosecond);

void BM_ScanoutMode13hToRgb(benchmark::State& state) {
    BenchMachine m("svga", false, {"viewbmp", Sample("astronaut.bmp")});
    RunFrame(g_palette);
    pc::Picture picture;
    std::vector<uint8_t> rgb;
    for (auto _ : state) {
        pc::Scanout(m.machine().adapter(), picture);
        pc::PictureToRgb(picture, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_ScanoutMode13hToRgb)->Unit(benchmark::kMicrosecond);

// The real executable started (posix_spawn, so the benchmark's own size does
// not count), one key, to the end of the process.
void BM_HeadlessViewbmpProcess(benchmark::State& state) {
    std::string program = std::string(VGALAB_BIN_DIR) + "/viewbmp";
    std::string picture = Sample("astronaut.bmp");
    std::string keys = std::string(pc::kKeysVariable) + "=Esc", headless = std::string(pc::kHeadlessVariable) + "=1";
    char* argv[] = {program.data(), picture.data(), nullptr};
    char* envp[] = {keys.data(), headless.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp) != 0) {
            state.SkipWithError("cannot start viewbmp");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("viewbmp failed");
    }
}
BENCHMARK(BM_HeadlessViewbmpProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
