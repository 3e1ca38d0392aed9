// The window passes of the filter programs on a 320 x 200 grey photograph
// (samples/camera.bmp through its palette's luminance), the from-scratch method
// beside them, and the pixel stores every pass pays for. bench/peers.py times
// the peer library on the same picture beside the passes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "filters/grey.h"
#include "filters/passes.h"
#include "filters/window.h"
#include "palette/luminance.h"
#include "palette/fixed_layout.h"
#include "platform/host/settings_names.h"
#include "tests/support/machine.h"
#include "tests/filters/oracle.h"
#include "video/video.h"

namespace {

// A machine in mode 13h with the grey photograph in GreyBuffer.
class FilterBench {
public:
    FilterBench() {
        SetVideoMode(0x13);
        std::vector<uint8_t> file(kFixedFileBytes, 0);
        if (std::FILE* f = std::fopen(VGALAB_SOURCE_DIR "/samples/camera.bmp", "rb")) {
            if (std::fread(file.data(), 1, file.size(), f) != file.size()) std::fprintf(stderr, "camera.bmp short\n");
            std::fclose(f);
        }
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = &file[static_cast<size_t>(kFixedPaletteOffset + kFixedPaletteEntryBytes * i)];
            GreyTable[i] = Luminance(entry[2], entry[1], entry[0]);
        }
        for (int y = 0; y < kGreyHeight; ++y)
            for (int x = 0; x < kGreyWidth; ++x)
                GreyBuffer[GreyIndex(x, y)] = GreyTable[file[static_cast<size_t>(kFixedPixelOffset + (kGreyHeight - 1 - y) * kGreyWidth + x)]];
        // Passes for about a tenth of a second first, so that the first figure
        // pays neither for the first touch of the passes' tables nor for a
        // processor still waking up.
        for (int i = 0; i < 1500; ++i) {
            Radius = 1;
            MedianPass();
        }
        for (uint8_t r : {2, 3, 10}) {
            Radius = r;
            MedianPass();
        }
        MeanPass();
        ThresholdPass();
    }

private:
    vgalab_test::TestMachine machine_;
};

FilterBench& Bench() {
    static FilterBench bench;
    return bench;
}

void SetRadius(benchmark::State& state) {
    Bench();
    Radius = static_cast<uint8_t>(state.range(0));
}

void BM_MedianPass(benchmark::State& state) {
    SetRadius(state);
    for (auto _ : state) MedianPass();
}
BENCHMARK(BM_MedianPass)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(7)->Arg(10)->Arg(15)->Arg(20)->Arg(30)
    ->Arg(50)->Arg(75)->Arg(99)->Unit(benchmark::kMillisecond);

// The passes at the radii bench/peers.py asks for in VGALAB_PEER_RADII
// ("1,2,3"), named BM_PeerMedianPass/R and so on; none without it, so a plain
// run of the benchmarks is not slowed by a sweep.
void BM_PeerPass(benchmark::State& state, void (*pass)()) {
    SetRadius(state);
    for (auto _ : state) pass();
}

const bool kPeerPassesRegistered = [] {
    const char* radii = std::getenv(pc::kPeerRadiiVariable);
    if (radii == nullptr) return false;
    const std::pair<const char*, void (*)()> passes[] = {
        {"BM_PeerMedianPass", MedianPass}, {"BM_PeerMeanPass", MeanPass}, {"BM_PeerThresholdPass", ThresholdPass}};
    for (const auto& [name, pass] : passes) {
        std::string list = radii;
        for (size_t at = 0; at < list.size();) {
            const size_t end = std::min(list.find(',', at), list.size());
            const int r = std::atoi(list.substr(at, end - at).c_str());
            if (r >= 1 && HasInterior(r))
                benchmark::RegisterBenchmark(name, BM_PeerPass, pass)->Arg(r)->Unit(benchmark::kMillisecond);
            at = end + 1;
        }
    }
    return true;
}();

// The medians alone, without the pixel stores of the pass.
void BM_WindowMedians(benchmark::State& state) {
    SetRadius(state);
    static uint8_t out[kGreyPixels];
    CopyGreyRows();
    for (auto _ : state) {
        WindowMedians(Radius, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WindowMedians)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(7)->Arg(10)->Arg(20)->Arg(50)->Arg(99)
    ->Unit(benchmark::kMillisecond);

// Every radius, briefly: the worst case between the representative ones.
void BM_MedianPassSweep(benchmark::State& state) {
    SetRadius(state);
    for (auto _ : state) MedianPass();
}
BENCHMARK(BM_MedianPassSweep)->DenseRange(1, 99)->MinTime(0.02)->Unit(benchmark::kMillisecond);

void BM_MeanPass(benchmark::State& state) {
    SetRadius(state);
    for (auto _ : state) MeanPass();
}
BENCHMARK(BM_MeanPass)->Arg(0)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(99)
    ->Unit(benchmark::kMillisecond);

void BM_ThresholdPass(benchmark::State& state) {
    SetRadius(state);
    for (auto _ : state) ThresholdPass();
}
BENCHMARK(BM_ThresholdPass)->Arg(0)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(99)
    ->Unit(benchmark::kMillisecond);

// The slow method over the whole interior, into memory (no drawing).
template <vgalab_test::PassKind kKind>
void BM_FromScratch(benchmark::State& state) {
    Bench();
    const int r = static_cast<int>(state.range(0));
    std::vector<uint8_t> out(64000);
    for (auto _ : state) {
        for (int y = r; y <= 199 - r; ++y)
            for (int x = r; x <= 319 - r; ++x)
                out[static_cast<size_t>(y * 320 + x)] = vgalab_test::OraclePixel(kKind, GreyBuffer, x, y, r);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FromScratch<vgalab_test::PassKind::Median>)->Name("BM_FromScratchMedian")->Arg(1)->Arg(2)->Arg(3)
    ->Arg(5)->Arg(10)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromScratch<vgalab_test::PassKind::Mean>)->Name("BM_FromScratchMean")->Arg(0)->Arg(1)->Arg(2)->Arg(5)
    ->Arg(10)->Arg(20)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromScratch<vgalab_test::PassKind::Threshold>)->Name("BM_FromScratchThreshold")->Arg(0)->Arg(1)->Arg(2)
    ->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);

// The means and thresholds alone, without the pixel stores of the pass.
void BM_WindowMeans(benchmark::State& state) {
    SetRadius(state);
    static uint8_t out[kGreyPixels];
    CopyGreyRows();
    for (auto _ : state) {
        WindowMeans(Radius, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WindowMeans)->Arg(0)->Arg(1)->Arg(5)->Arg(99)->Unit(benchmark::kMillisecond);

// 64 000 pixels copied from the columns of GreyBuffer into rows, as each pass begins.
void BM_CopyGreyRows(benchmark::State& state) {
    Bench();
    for (auto _ : state) {
        CopyGreyRows();
        benchmark::DoNotOptimize(GreyRows);
    }
}
BENCHMARK(BM_CopyGreyRows)->Unit(benchmark::kMillisecond);

// 64 000 pixel stores, one call a pixel or one a row: the floor of a pass at radius 0.
void BM_PutPixelScreen(benchmark::State& state) {
    Bench();
    for (auto _ : state) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), GreyBuffer[GreyIndex(x, y)]);
    }
}
BENCHMARK(BM_PutPixelScreen)->Unit(benchmark::kMillisecond);

void BM_PutPixelRowScreen(benchmark::State& state) {
    Bench();
    CopyGreyRows();
    for (auto _ : state) {
        for (int y = 0; y < 200; ++y) PutPixelRow(0, static_cast<int16_t>(y), GreyRows + RowIndex(0, y), 320);
    }
}
BENCHMARK(BM_PutPixelRowScreen)->Unit(benchmark::kMillisecond);

}  // namespace
