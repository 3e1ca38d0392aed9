// The direct-colour and 640 x 480 paths: PutPixelRGB over a 320 x 200 screen,
// bmp24's draw of a whole picture, vgagrad's own drawing (its linear fill with
// its bank advances), and scanout of those screens to RGB.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bmp/bmp.h"
#include "bufread/bufread.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/devices/scanout.h"
#include "tests/support/machine.h"
#include "video/video.h"
#include "viewers/view_frame.h"

namespace pc {
void vgagrad_main();  // vgagrad's main block, built for these benchmarks under a name of its own
}  // namespace pc

namespace {
struct DrawingKept {};
void (*kept_drawing)() = nullptr;
}  // namespace

// The demo frame vgagrad's main block is built against here: it keeps the
// drawing handed to it and ends the block without setting a mode.
[[noreturn]] void KeepModeDemoDrawing(bool (*)(uint16_t), uint16_t, void (*draw)()) {
    kept_drawing = draw;
    throw DrawingKept{};
}

namespace {

using BenchMachine = vgalab_test::TestMachine;

void BM_PutPixelRGB320x200Mode10F(benchmark::State& state) {
    BenchMachine m(state.range(0) ? "svga-32bpp" : "svga");
    SetVideoMode(0x10F);
    uint8_t shade = 0;
    for (auto _ : state) {
        for (int16_t y = 0; y < 200; ++y) {
            for (int16_t x = 0; x < 320; ++x) {
                PutPixelRGB(x, y, static_cast<uint8_t>(shade + x), static_cast<uint8_t>(y), shade);
            }
        }
        benchmark::ClobberMemory();
        ++shade;
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PutPixelRGB320x200Mode10F)->Arg(0)->Arg(1)->ArgName("bpp32")->Unit(benchmark::kMicrosecond);

// bmp24 from the open of ICE2.BMP to the last pixel: headers, the mode set,
// centring and 64 000 pixels of three ReadByte calls and one PutPixelRGB each.
void BM_Bmp24WholeDraw320x200(benchmark::State& state) {
    BenchMachine m;
    char pattern[] = "/tmp/vgalab-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = pattern;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::copy_file(std::string(VGALAB_SOURCE_DIR) + "/samples/astronaut-320x200-24bit.bmp",
                               dir + "/" + kPictureName);
    std::filesystem::current_path(dir);
    for (auto _ : state) {
        BlockCounter = 0;
        BufferIndex = kInputBlockBytes;
        if (ReadHeaders()) {
            SetVideoMode(0x10F);
            CentrePicture();
            DrawStoredRows(
                PlanRows(InfoHeader, Left, Top, ModeInfoBlock.XResolution, ModeInfoBlock.YResolution, 3),
                [](uint16_t x, uint16_t y) {
                    const uint8_t blue = ReadByte();
                    const uint8_t green = ReadByte();
                    const uint8_t red = ReadByte();
                    PutPixelRGB(static_cast<int16_t>(x), static_cast<int16_t>(y), red, green, blue);
                },
                [] { ReadByte(); });
        }
        CloseInput();
        benchmark::ClobberMemory();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_Bmp24WholeDraw320x200)->Unit(benchmark::kMicrosecond);

// vgagrad's drawing, on bank 0 of mode 101h: its 64 DAC entries, then
// 153 600 words from offset 0, the next bank at each wrap.
void VgagradDrawing() {
    static void (*const draw)() = [] {
        try {
            pc::vgagrad_main();
        } catch (const DrawingKept&) {
        }
        return kept_drawing;
    }();
    draw();
}

void BM_VgagradFill640x480(benchmark::State& state) {
    BenchMachine m;
    SetVideoMode(0x101);
    for (auto _ : state) {
        SelectBank(0);
        VgagradDrawing();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 307200);
}
BENCHMARK(BM_VgagradFill640x480)->Unit(benchmark::kMicrosecond);

// Scanout of the screen to RGB, 3 bytes a pixel, as a window or a shot takes it.
void ScanoutToRgb(benchmark::State& state, const BenchMachine& m, size_t pixels) {
    pc::Picture picture;
    std::vector<uint8_t> rgb;
    for (auto _ : state) {
        pc::Scanout(const_cast<BenchMachine&>(m).adapter(), picture);
        pc::PictureToRgb(picture, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels));
}

void BM_ScanoutToRgb640x480x256(benchmark::State& state) {
    BenchMachine m;
    SetVideoMode(0x101);
    VgagradDrawing();
    ScanoutToRgb(state, m, 640 * 480);
}
BENCHMARK(BM_ScanoutToRgb640x480x256)->Unit(benchmark::kMicrosecond);

void BM_ScanoutToRgbChipsetMode5D(benchmark::State& state) {
    BenchMachine m;
    pc::CpuRegisters regs;
    regs.ax = 0x5D;
    pc::CallInterrupt(0x10, regs);
    for (uint32_t i = 0; i < 307200; ++i) m.adapter().MutableMemory()[i] = static_cast<uint8_t>(i / 10 % 64);
    ScanoutToRgb(state, m, 640 * 480);
}
BENCHMARK(BM_ScanoutToRgbChipsetMode5D)->Unit(benchmark::kMicrosecond);

void BM_ScanoutToRgbDirect320x200(benchmark::State& state) {
    static const char* const kProfiles[] = {"svga", "svga", "svga-32bpp"};
    static const uint16_t kModes[] = {0x10D, 0x10F, 0x10F};
    BenchMachine m(kProfiles[state.range(0)]);
    SetVideoMode(kModes[state.range(0)]);
    for (uint32_t i = 0; i < 256000; ++i) m.adapter().MutableMemory()[i] = static_cast<uint8_t>(i * 7);
    ScanoutToRgb(state, m, 320 * 200);
}
// 0: 15 bits (10Dh), 1: 24 bits (10Fh), 2: 32 bits (10Fh on svga-32bpp).
BENCHMARK(BM_ScanoutToRgbDirect320x200)->DenseRange(0, 2)->ArgName("format")->Unit(benchmark::kMicrosecond);

}  // namespace
