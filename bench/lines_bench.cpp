// The two line methods on a mode 13h screen: one random line of the programs'
// kind (end points anywhere on the screen) and the whole test figure.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "lines/figure.h"
#include "lines/line.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

struct RandomLine {
    int16_t x1, y1, x2, y2;
    uint8_t colour;
};

void BM_RandomLine(benchmark::State& state, LineMethod line) {
    vgalab_test::TestMachine m;
    SetVideoMode(0x13);
    // The fixed seed gives both captures the same 4096 lines, so the dda and bresenham figures
    // compare like with like.
    std::mt19937 gen(3);
    std::vector<RandomLine> lines(4096);
    int64_t pixels = 0;
    for (RandomLine& l : lines) {
        // Braced initialisers are evaluated left to right, so the draws fill the fields in a fixed
        // order.
        l = {static_cast<int16_t>(gen() % 320), static_cast<int16_t>(gen() % 200), static_cast<int16_t>(gen() % 320),
             static_cast<int16_t>(gen() % 200), static_cast<uint8_t>(gen())};
        // Distance along the longer axis: (10, 20) to (110, 50) adds max(100, 30) = 100.
        pixels += std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
    }
    size_t i = 0;
    for (auto _ : state) {
        // Cycles through the prepared lines, which keeps random generation out of the timed loop.
        const RandomLine& l = lines[i++ % lines.size()];
        line(l.x1, l.y1, l.x2, l.y2, l.colour);
        benchmark::ClobberMemory();
    }
    // The mean over the 4096 prepared lines, however many the run draws; it relates time per line
    // to line length.
    state.counters["pixels_per_line"] = static_cast<double>(pixels) / static_cast<double>(lines.size());
}
BENCHMARK_CAPTURE(BM_RandomLine, dda, DdaLine)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RandomLine, bresenham, BresenhamLine)->Unit(benchmark::kMicrosecond);

void BM_TestFigure(benchmark::State& state, LineMethod line) {
    vgalab_test::TestMachine m;
    SetVideoMode(0x13);
    for (auto _ : state) {
        DrawTestFigure(line);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_TestFigure, dda, DdaLine)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TestFigure, bresenham, BresenhamLine)->Unit(benchmark::kMicrosecond);

}  // namespace
