// The benchmark of the browser build, in a module of its own for
// ./vgalab _bench_web (the page's module and this file, web/CMakeLists.txt):
// the filter passes and the viewers' draws of bench/filters_bench.cpp and
// bench/viewers_bench.cpp, on the same pictures and under the same names, so
// web/bench.js can set them beside the native figures.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bufread/bufread.h"
#include "filters/grey.h"
#include "filters/passes.h"
#include "palette/fixed_layout.h"
#include "palette/luminance.h"
#include "platform/machine.h"
#include "video/video.h"
#include "viewers/view_frame.h"
#include "viewers/rle8.h"

namespace {

// Runs of at least this long give a figure, as Google Benchmark's own minimum.
constexpr double kMinimumMs = 500;

template <class Operation>
double MsPerRun(Operation operation) {
    operation();  // the first touch of its tables, as the native runs' warm-up
    int runs = 0;
    const double start = emscripten_get_now();
    double elapsed = 0;
    do {
        operation();
        ++runs;
        elapsed = emscripten_get_now() - start;
    } while (elapsed < kMinimumMs);
    return elapsed / runs;
}

// A machine of its own for each benchmark, as the native ones have.
struct BenchMachine {
    BenchMachine() : machine(pc::RunSettings{}, Profile(), 1, Arguments()) { pc::SetCurrentMachine(&machine); }
    ~BenchMachine() { pc::SetCurrentMachine(nullptr); }
    static pc::AdapterProfile Profile() {
        pc::AdapterProfile profile;
        pc::FindAdapterProfile("svga", &profile);
        return profile;
    }
    static char** Arguments() {
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        return argv;
    }
    pc::Machine machine;
};

std::vector<uint8_t> ReadAll(const char* path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path, "rb")) {
        uint8_t buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// GreyBuffer from the photograph, as FilterBench makes it.
bool LoadGrey(const char* path) {
    const std::vector<uint8_t> file = ReadAll(path);
    if (file.size() < kFixedFileBytes) return false;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = &file[static_cast<size_t>(kFixedPaletteOffset + kFixedPaletteEntryBytes * i)];
        GreyTable[i] = Luminance(entry[2], entry[1], entry[0]);
    }
    for (int y = 0; y < kGreyHeight; ++y)
        for (int x = 0; x < kGreyWidth; ++x)
            GreyBuffer[GreyIndex(x, y)] =
                GreyTable[file[static_cast<size_t>(kFixedPixelOffset + (kGreyHeight - 1 - y) * kGreyWidth + x)]];
    return true;
}

template <void (*kLoadPalette)(), void (*kDraw)()>
void WholeDraw() {
    BlockCounter = 0;  // the reader as a new process has it
    BufferIndex = kInputBlockBytes;
    ReadHeaders();
    kLoadPalette();
    CentrePicture();
    kDraw();
    CloseInput();
}

std::string g_report;

void Report(const std::string& name, double ms) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %.4f\n", name.c_str(), ms);
    g_report += line;
}

}  // namespace

extern "C" {

// The figures, "BM_Name/arg ms_per_run" a line; the samples' folder (with
// camera.bmp and the viewers' pictures) given as SAMPLES.
EMSCRIPTEN_KEEPALIVE const char* vgalab_bench(const char* samples) {
    g_report.clear();
    const std::string folder = samples;
    {
        BenchMachine bench;
        SetVideoMode(0x13);
        if (!LoadGrey((folder + "/camera.bmp").c_str())) return "no camera.bmp";
        const std::pair<const char*, void (*)()> passes[] = {
            {"BM_MedianPass", MedianPass}, {"BM_MeanPass", MeanPass}, {"BM_ThresholdPass", ThresholdPass}};
        for (const auto& [name, pass] : passes) {
            for (const int r : {1, 2, 5, 10, 99}) {
                Radius = static_cast<uint8_t>(r);
                Report(std::string(name) + "/" + std::to_string(r), MsPerRun(pass));
            }
        }
    }
    const struct {
        const char* name;
        const char* sample;
        uint16_t mode;
        void (*draw)();
    } draws[] = {
        {"BM_Bmp256Draw320x200", "astronaut.bmp", 0x13, WholeDraw<LoadPaletteByOffBits, DrawRowsStraight>},
        {"BM_BmpseqDraw320x200", "astronaut.bmp", 0x13, WholeDraw<LoadPaletteCounted, DrawRowsStraight>},
        {"BM_BmpfixDraw320x200", "astronaut.bmp", 0x13, WholeDraw<LoadPaletteFixed, DrawRowsStraight>},
        {"BM_BmpcentrDraw640x480", "chelsea-640x480-8bit.bmp", 0x101, WholeDraw<LoadPaletteByOffBits, DrawRowsWithPutPixel>},
        {"BM_Bmprle8Decode240x160", "coffee-240x160-rle8.bmp", 0x13, WholeDraw<LoadPaletteByOffBits, DecodeRle8>},
    };
    for (const auto& draw : draws) {
        // The viewers open ICE2.BMP of the current folder.
        const std::vector<uint8_t> picture = ReadAll((folder + "/" + draw.sample).c_str());
        if (std::FILE* f = std::fopen("ICE2.BMP", "wb")) {
            std::fwrite(picture.data(), 1, picture.size(), f);
            std::fclose(f);
        }
        BenchMachine bench;
        SetVideoMode(draw.mode);
        Report(draw.name, MsPerRun(draw.draw));
    }
    return g_report.c_str();
}

}  // extern "C"
