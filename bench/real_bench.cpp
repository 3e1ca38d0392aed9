// The real type alone: one operation of each kind over arrays of independent
// operands (throughput), a slope added per pixel as the DDA line does (each
// step waits for the last), and a Luminance-like expression over 64 000 pixels.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/real.h"

namespace {

using pc::Real;

constexpr int kOperands = 4096;

// Operands of the programs' kind: a 40-bit mantissa, magnitudes from 1/256 to 256.
std::vector<Real> Operands(uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::vector<Real> v;
    for (int i = 0; i < kOperands; ++i) {
        const int exp = static_cast<int>(gen() % 17) - 8;
        const double m = (gen() & 1) ? -mantissa(gen) : mantissa(gen);
        v.push_back(Real::FromDouble(m * static_cast<double>(int64_t{1} << (exp + 8)) / 256.0));
    }
    return v;
}

// Time per operation, shown beside the time per iteration.
void PerOp(benchmark::State& state, int64_t ops_per_iteration) {
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(ops_per_iteration),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

template <typename Op>
void BinaryOp(benchmark::State& state, Op op) {
    const std::vector<Real> a = Operands(1), b = Operands(2);
    std::vector<Real> out(kOperands);
    for (auto _ : state) {
        for (int i = 0; i < kOperands; ++i) out[i] = op(a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kOperands);
}

void BM_RealAdd(benchmark::State& state) { BinaryOp(state, [](Real x, Real y) { return x + y; }); }
void BM_RealSub(benchmark::State& state) { BinaryOp(state, [](Real x, Real y) { return x - y; }); }
void BM_RealMul(benchmark::State& state) { BinaryOp(state, [](Real x, Real y) { return x * y; }); }
void BM_RealDiv(benchmark::State& state) { BinaryOp(state, [](Real x, Real y) { return x / y; }); }
BENCHMARK(BM_RealAdd);
BENCHMARK(BM_RealSub);
BENCHMARK(BM_RealMul);
BENCHMARK(BM_RealDiv);

void BM_RealFromInt(benchmark::State& state) {
    std::mt19937 gen(4);
    std::vector<int32_t> in(kOperands);
    for (int32_t& v : in) v = static_cast<int32_t>(gen() % 2001) - 1000;
    std::vector<Real> out(kOperands);
    for (auto _ : state) {
        for (int i = 0; i < kOperands; ++i) out[i] = Real(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kOperands);
}
BENCHMARK(BM_RealFromInt);

template <int32_t (*F)(Real)>
void ToInt(benchmark::State& state) {
    std::vector<Real> in = Operands(5);
    for (Real& v : in) v *= Real(1000);
    std::vector<int32_t> out(kOperands);
    for (auto _ : state) {
        for (int i = 0; i < kOperands; ++i) out[i] = F(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kOperands);
}
void BM_RealRound(benchmark::State& state) { ToInt<pc::Round>(state); }
void BM_RealTrunc(benchmark::State& state) { ToInt<pc::Trunc>(state); }
BENCHMARK(BM_RealRound);
BENCHMARK(BM_RealTrunc);

// x += slope with a Round per pixel: a chain in which every addition waits for
// the one before, 64 000 steps.
void BM_RealSlopeSteps64000(benchmark::State& state) {
    const Real slope = Real(123) / Real(319);
    for (auto _ : state) {
        Real x = 7;
        int32_t sum = 0;
        for (int i = 0; i < 64000; ++i) {
            sum += pc::Round(x);
            x += slope;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerOp(state, 64000);
}
BENCHMARK(BM_RealSlopeSteps64000)->Unit(benchmark::kMicrosecond);

// (0.299 r + 0.587 g) + 0.114 b, Round, for 64 000 pixels: three products, two
// sums, three integer conversions and a Round each.
void BM_RealLuminance64000(benchmark::State& state) {
    const Real red = Real::Literal("0.299"), green = Real::Literal("0.587"), blue = Real::Literal("0.114");
    std::mt19937 gen(6);
    std::vector<uint8_t> rgb(3 * 64000);
    for (uint8_t& c : rgb) c = static_cast<uint8_t>(gen());
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t p = 0; p < rgb.size(); p += 3) {
            const Real b = blue * Real(uint32_t{rgb[p + 2]});
            const Real g = green * Real(uint32_t{rgb[p + 1]});
            const Real r = red * Real(uint32_t{rgb[p]});
            sum += static_cast<uint32_t>(pc::Round((r + g) + b));
        }
        benchmark::DoNotOptimize(sum);
    }
    PerOp(state, 64000);
}
BENCHMARK(BM_RealLuminance64000)->Unit(benchmark::kMicrosecond);

}  // namespace
