// The whole draw of dither8 and dither2x on the demo's samples: the frame's
// file read, a Luminance in the real type for every picture pixel and the
// pixel stores (four per picture pixel with bank switching at 640 x 400); and
// the 64 000 luminances alone, one at a time and a row at a time.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filters/dither.h"
#include "palette/fixed_layout.h"
#include "palette/image_frame.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

std::string Sample(const char* name) { return std::string(VGALAB_SOURCE_DIR) + "/samples/" + name; }

// As the programs draw, a run of a row at a time, and one pixel at a time.
void BM_Dither8Draw(benchmark::State& state) {
    // RunFrame is given no file name below, so the picture is named only here, in the arguments
    // the machine is built with. Building it stays outside the timing.
    vgalab_test::TestMachine m("svga", false, {"dither8", Sample("chelsea.bmp")});
    for (auto _ : state) {
        RunFrame(PaletteTable, {.mode = 0x13, .load_dac = false, .draw_run = DitherRun});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFixedPixels);
}
BENCHMARK(BM_Dither8Draw)->Unit(benchmark::kMicrosecond);

// Uses the same picture, mode and table as BM_Dither8Draw and changes only the draw callback, so
// the gap between the two figures is the effect of handing over runs instead of single pixels.
void BM_Dither8DrawByPixel(benchmark::State& state) {
    vgalab_test::TestMachine m("svga", false, {"dither8", Sample("chelsea.bmp")});
    for (auto _ : state) {
        RunFrame(PaletteTable, {.mode = 0x13, .load_dac = false, .draw_pixel = DitherPixel});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFixedPixels);
}
BENCHMARK(BM_Dither8DrawByPixel)->Unit(benchmark::kMicrosecond);

void BM_Dither2xDraw(benchmark::State& state) {
    vgalab_test::TestMachine m("svga", false, {"dither2x", Sample("camera.bmp")});
    for (auto _ : state) {
        RunFrame(PaletteTable, {.mode = 0x100, .load_dac = false, .draw_run = DitherRun2x});
        benchmark::ClobberMemory();
    }
    // Items here are screen pixels, 64 000 x 4 = 256 000 a frame, so divide the rate by four
    // before setting it beside BM_Dither8Draw.
    state.SetItemsProcessed(state.iterations() * kFixedPixels * 4);
}
BENCHMARK(BM_Dither2xDraw)->Unit(benchmark::kMicrosecond);

void BM_Dither2xDrawByPixel(benchmark::State& state) {
    vgalab_test::TestMachine m("svga", false, {"dither2x", Sample("camera.bmp")});
    for (auto _ : state) {
        RunFrame(PaletteTable, {.mode = 0x100, .load_dac = false, .draw_pixel = DitherPixel2x});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFixedPixels * 4);
}
BENCHMARK(BM_Dither2xDrawByPixel)->Unit(benchmark::kMicrosecond);

void BM_Luminance64000(benchmark::State& state) {
    // Zero-filled so that every byte is defined even if the file does not open or ends early; the
    // loops below then run on zeros.
    std::vector<uint8_t> file(kFixedFileBytes, 0);
    if (std::FILE* f = std::fopen(Sample("chelsea.bmp").c_str(), "rb")) {
        if (std::fread(file.data(), 1, file.size(), f) != file.size()) std::fprintf(stderr, "chelsea.bmp short\n");
        std::fclose(f);
    }
    PaletteEntry table[256];
    for (int i = 0; i < 256; ++i) {
        // An entry holds blue first, then green, then red, hence the reversed indices.
        const uint8_t* entry = &file[static_cast<size_t>(kFixedPaletteOffset + kFixedPaletteEntryBytes * i)];
        table[i] = {.Red = entry[2], .Green = entry[1], .Blue = entry[0]};
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        // Pixels run from kFixedPixelOffset to the end of the file, and a byte index cannot pass
        // the 256-entry table. The sum gives every result a use, so that with DoNotOptimize the
        // compiler cannot drop the calls.
        for (int32_t p = kFixedPixelOffset; p < kFixedFileBytes; ++p) sum += Luminance(table[file[static_cast<size_t>(p)]]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFixedPixels);
}
BENCHMARK(BM_Luminance64000)->Unit(benchmark::kMicrosecond);

// The same 64 000 luminances a row at a time, side by side.
void BM_Luminances64000(benchmark::State& state) {
    std::vector<uint8_t> file(kFixedFileBytes, 0);
    if (std::FILE* f = std::fopen(Sample("chelsea.bmp").c_str(), "rb")) {
        if (std::fread(file.data(), 1, file.size(), f) != file.size()) std::fprintf(stderr, "chelsea.bmp short\n");
        std::fclose(f);
    }
    // Luminances takes one array per channel. The palette lookups are done here, before the
    // timing, whereas BM_Luminance64000 pays for one per pixel in its loop, so the two figures
    // differ by more than the batching.
    std::vector<uint8_t> red(kFixedPixels), green(kFixedPixels), blue(kFixedPixels), grey(kFixedPixels);
    for (int32_t p = 0; p < kFixedPixels; ++p) {
        const uint8_t* entry = &file[static_cast<size_t>(kFixedPaletteOffset + kFixedPaletteEntryBytes * file[static_cast<size_t>(kFixedPixelOffset + p)])];
        red[static_cast<size_t>(p)] = entry[2];
        green[static_cast<size_t>(p)] = entry[1];
        blue[static_cast<size_t>(p)] = entry[0];
    }
    for (auto _ : state) {
        // row is the index of a row's first pixel: 0, 320, 640 and so on, 200 calls in all. Each
        // call handles a full row, so kFixedPixels must be a multiple of kFixedWidth or the last
        // call would pass the ends of the arrays.
        for (int32_t row = 0; row < kFixedPixels; row += kFixedWidth)
            Luminances(&red[static_cast<size_t>(row)], &green[static_cast<size_t>(row)], &blue[static_cast<size_t>(row)],
                       &grey[static_cast<size_t>(row)], kFixedWidth);
        benchmark::DoNotOptimize(grey.data());
    }
    state.SetItemsProcessed(state.iterations() * kFixedPixels);
}
BENCHMARK(BM_Luminances64000)->Unit(benchmark::kMicrosecond);

}  // namespace
