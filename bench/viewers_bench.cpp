// The viewers of ICE2.BMP in-process on an emulated machine: the header-driven
// viewers' whole draw (open, headers, palette, centring, pixels, close) and
// the fixed-layout viewers' whole run up to their key read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bufread/bufread.h"
#include "platform/machine.h"
#include "tests/support/machine.h"
#include "tests/support/run.h"
#include "video/video.h"
#include "viewers/view_frame.h"
#include "viewers/rle8.h"

namespace pc {
// The two programs' main blocks, built for these benchmarks under names of their own.
void rawview_main();
void fileview_main();
}  // namespace pc

namespace {

// A machine in the given mode, in a folder whose ICE2.BMP is the sample.
class ViewerBench {
public:
    ViewerBench(const char* sample, uint16_t mode) : old_dir_(std::filesystem::current_path()) {
        const std::string dir = vgalab_test::TempDir();
        std::filesystem::copy_file(vgalab_test::Sample(sample), dir + "/ICE2.BMP");
        std::filesystem::current_path(dir);
        SetVideoMode(mode);
    }
    ~ViewerBench() { std::filesystem::current_path(old_dir_); }

private:
    std::filesystem::path old_dir_;
    vgalab_test::TestMachine machine_;
};

template <void (*kLoadPalette)(), void (*kDraw)()>
void WholeDraw(benchmark::State& state, const char* sample, uint16_t mode) {
    ViewerBench bench(sample, mode);
    for (auto _ : state) {
        BlockCounter = 0;  // the reader as a new process has it
        BufferIndex = kInputBlockBytes;
        if (!ReadHeaders()) state.SkipWithError("no signature");
        kLoadPalette();
        CentrePicture();
        kDraw();
        CloseInput();
    }
    benchmark::DoNotOptimize(CurrentBank);
}

void BM_Bmp256Draw320x200(benchmark::State& state) {
    WholeDraw<LoadPaletteByOffBits, DrawRowsStraight>(state, "astronaut.bmp", 0x13);
}
void BM_BmpseqDraw320x200(benchmark::State& state) {
    WholeDraw<LoadPaletteCounted, DrawRowsStraight>(state, "astronaut.bmp", 0x13);
}
void BM_BmpfixDraw320x200(benchmark::State& state) {
    WholeDraw<LoadPaletteFixed, DrawRowsStraight>(state, "astronaut.bmp", 0x13);
}
void BM_BmpcentrDraw640x480(benchmark::State& state) {
    WholeDraw<LoadPaletteByOffBits, DrawRowsWithPutPixel>(state, "chelsea-640x480-8bit.bmp", 0x101);
}
void BM_Bmprle8Decode240x160(benchmark::State& state) {
    WholeDraw<LoadPaletteByOffBits, DecodeRle8>(state, "coffee-240x160-rle8.bmp", 0x13);
}
BENCHMARK(BM_Bmp256Draw320x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BmpseqDraw320x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BmpfixDraw320x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BmpcentrDraw640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bmprle8Decode240x160)->Unit(benchmark::kMicrosecond);

// The whole program up to its key read, which ends it (the machine has no
// keys); what it prints about that goes to /dev/null.
template <void (*kMain)()>
void FixedLayoutRun(benchmark::State& state) {
    ViewerBench bench("chelsea.bmp", 0x13);
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (auto _ : state) {
        BlockCounter = 0;
        BufferIndex = kInputBlockBytes;
        try {
            kMain();
        } catch (const pc::ProgramEnd&) {
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    ::close(null);
}

void BM_RawviewLoad(benchmark::State& state) { FixedLayoutRun<pc::rawview_main>(state); }
void BM_FileviewLoad(benchmark::State& state) { FixedLayoutRun<pc::fileview_main>(state); }
BENCHMARK(BM_RawviewLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileviewLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
