// What the outputs cost: a changed frame through the recorder and its
// encoder; whole runs with and without --record (fadeout's fade, linedda's
// lines) and with and without --trace (thresh's palette loads).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/outputs/record.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace {

// Pictures that change whole at every frame, as a palette fade does: the
// recorder's program-side work and the encoding, to the file written.
void BM_RecordChangedFrames(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    constexpr int kFrames = 50;
    pc::Picture picture;
    picture.width = w;
    picture.height = h;
    picture.indexed = true;
    picture.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>((i % w) ^ (i / w));
    const std::string path = vgalab_test::TempDir() + "/bench.webp";
    size_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        auto recorder = pc::Recorder::Open(path, &error);
        for (int f = 0; f < kFrames; ++f) {
            for (int i = 0; i < 256; ++i) {
                for (int c = 0; c < 3; ++c) picture.palette[i][c] = static_cast<uint8_t>((i * (c + 1) + f * 5) & 0xFF);
            }
            recorder->Add(&picture, static_cast<uint64_t>(f) * 14'267);
        }
        if (!recorder->Finish(kFrames * 14'267, &error)) state.SkipWithError(error.c_str());
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file) {
            std::fseek(file, 0, SEEK_END);
            bytes = static_cast<size_t>(std::ftell(file));
            std::fclose(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / kFrames;
}
BENCHMARK(BM_RecordChangedFrames)
    ->Args({320, 200})
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// fadeout on rocket.bmp, the key, the 100 reloads: the whole run as a
// process, headless, with the recording (1) and without (0).
void BM_FadeoutRun(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    const std::string path = vgalab_test::TempDir() + "/fade.webp";
    for (auto _ : state) {
        vgalab_test::RunOptions options;
        options.keys.emplace("x");  // assigning the literal trips a false -Wrestrict in GCC 12
        if (record) options.env[pc::kRecordVariable] = path;
        const vgalab_test::RunResult run =
            vgalab_test::RunProgram("fadeout", {vgalab_test::Sample("rocket.bmp")}, options);
        if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
    }
}
BENCHMARK(BM_FadeoutRun)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// linedda's test figure and 10,000 lines, each changing about 120 pixels of
// a bounding box of thousands: with the recording (1) and without (0).
void BM_LineddaRun(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    const std::string path = vgalab_test::TempDir() + "/lines.webp";
    for (auto _ : state) {
        vgalab_test::RunOptions options;
        options.keys.emplace("x*10000 Esc");
        options.seed = 7;
        if (record) options.env[pc::kRecordVariable] = path;
        const vgalab_test::RunResult run = vgalab_test::RunProgram("linedda", {}, options);
        if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
    }
}
BENCHMARK(BM_LineddaRun)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// thresh on camera.bmp, 10,000 steps of the threshold, each a palette load of
// 769 trace lines (85 MB in all): with the trace (1) and without (0).
void BM_ThreshRun(benchmark::State& state) {
    const bool trace = state.range(0) != 0;
    const std::string path = vgalab_test::TempDir() + "/thresh.txt";
    for (auto _ : state) {
        vgalab_test::RunOptions options;
        options.keys.emplace("1*10000 Esc");
        if (trace) options.env[pc::kTraceVariable] = path;
        const vgalab_test::RunResult run =
            vgalab_test::RunProgram("thresh", {vgalab_test::Sample("camera.bmp")}, options);
        if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
    }
}
BENCHMARK(BM_ThreshRun)->ArgName("trace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
