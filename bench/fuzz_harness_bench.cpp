// What the fuzz harness costs an input beyond the program's own work: a new
// machine, the input written into the scratch folder, the folder entered and
// left; and a whole fixed-layout file shown the way a fuzz target runs it.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "fuzz/harness.h"
#include "palette/fixed_layout.h"
#include "palette/image_frame.h"
#include "platform/pc.h"

namespace {

void EmptyMain() {}

void BM_FuzzHarnessRunOfAnEmptyProgram(benchmark::State& state) {
    const vgalab_fuzz::ProgramRun run{.main = EmptyMain};
    const std::vector<uint8_t> input(static_cast<size_t>(state.range(0)), 0x42);
    for (auto _ : state) benchmark::DoNotOptimize(vgalab_fuzz::RunProgram(run, input.data(), input.size()));
}
BENCHMARK(BM_FuzzHarnessRunOfAnEmptyProgram)->Arg(100)->Arg(kFixedFileBytes)->Unit(benchmark::kMicrosecond);

PaletteEntry g_table[256];

// The frame as viewbmp runs it, then back to text mode.
void ShowsAFixedLayoutFile() {
    RunFrame(g_table);
    pc::CpuRegisters regs;
    regs.ax = 0x0003;
    pc::CallInterrupt(0x10, regs);
}

void BM_FuzzHarnessRunOfTheFixedLayoutFrame(benchmark::State& state) {
    const vgalab_fuzz::ProgramRun run{.main = ShowsAFixedLayoutFile, .file_name = "PICTURE.BMP",
                                      .args = {"PICTURE.BMP"}};
    const std::vector<uint8_t> input(kFixedFileBytes, 0x42);
    for (auto _ : state) benchmark::DoNotOptimize(vgalab_fuzz::RunProgram(run, input.data(), input.size()));
}
BENCHMARK(BM_FuzzHarnessRunOfTheFixedLayoutFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
