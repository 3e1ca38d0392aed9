// The adapter's planar path: modexbar's 128 000 single-plane pixels, each with
// its two sequencer writes, and modexfill's 32 000 bytes to all four planes.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "demos/bios_mode.h"
#include "demos/unchained.h"
#include "platform/pc.h"
#include "tests/support/machine.h"

namespace {

void UnchainedScreen() {
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
}

// One frame of modexbar: bytes = pixels, each a map-mask select, a mask and a store.
void BM_ModexbarPlanarPutPixel(benchmark::State& state) {
    vgalab_test::TestMachine m;
    UnchainedScreen();
    for (auto _ : state) {
        for (int16_t y = 0; y < 400; ++y) {
            for (int16_t c = 0; c < 64; ++c) {
                for (int16_t i = 0; i < 5; ++i) PlanarPutPixel(static_cast<int16_t>(5 * c + i), y, static_cast<uint8_t>(c));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 128000);
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModexbarPlanarPutPixel)->Unit(benchmark::kMicrosecond);

// modexbar's 128 000 stores alone, through a one-plane map mask set once: the
// planar store's share of the call above, the rest being its two port writes.
void BM_ModexbarStoresOnly(benchmark::State& state) {
    vgalab_test::TestMachine m;
    UnchainedScreen();
    pc::PortOutW(0x3C4, 0x0102);
    for (auto _ : state) {
        for (uint32_t y = 0; y < 400; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                pc::Poke(VideoSegment, static_cast<uint16_t>(y * 80 + x / 4), static_cast<uint8_t>(x / 5));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 128000);
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModexbarStoresOnly)->Unit(benchmark::kMicrosecond);

// One frame of modexfill: 32 000 stores, each reaching the four planes.
void BM_ModexfillFourPlaneStores(benchmark::State& state) {
    vgalab_test::TestMachine m;
    UnchainedScreen();
    pc::PortOutW(0x3C4, 0x0F02);
    uint8_t colour = 15;
    for (auto _ : state) {
        for (uint16_t address = 0; address <= 31999; ++address) pc::Poke(VideoSegment, address, colour);
        benchmark::ClobberMemory();
        ++colour;
    }
    state.SetBytesProcessed(state.iterations() * 32000);
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations()) * 32000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModexfillFourPlaneStores)->Unit(benchmark::kMicrosecond);

}  // namespace
