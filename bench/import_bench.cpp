// vgalab-import's work on a 12-megapixel JPEG into the fixed layout, beside
// ImageMagick's `convert IN -resize 320x200 -colors 256 BMP3:OUT` of the same
// file (run as a child: its time is wall-clock time). Pin the run to one core
// (taskset -c N) for the one-core figure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <jpeglib.h>

#include <benchmark/benchmark.h>

#include "import/importer.h"

namespace {

// A 4000 x 3000 JPEG of smooth shading and fine texture, written once.
const std::string& TwelveMegapixelJpeg() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vgalab-import-bench";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "12mp.jpg").string();
        constexpr int kWidth = 4000, kHeight = 3000;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return file;
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<uint8_t> row(kWidth * 3);
        uint32_t noise = 12345;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                noise = noise * 1664525 + 1013904223;
                const int grain = int(noise >> 28) - 8;
                row[size_t(x) * 3] = uint8_t(std::clamp(x * 255 / kWidth + grain, 0, 255));
                row[size_t(x) * 3 + 1] = uint8_t(std::clamp(y * 255 / kHeight + grain, 0, 255));
                row[size_t(x) * 3 + 2] = uint8_t(std::clamp(((x / 50 + y / 50) % 2) * 120 + 60 + grain, 0, 255));
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(out);
        return file;
    }();
    return path;
}

void BM_ImportJpeg12MpToFixedLayout(benchmark::State& state) {
    picture_import::ImportOptions options;
    options.in = TwelveMegapixelJpeg();
    options.out = options.in + ".fixed.bmp";
    for (auto _ : state) {
        const picture_import::ImportResult result = picture_import::Import(options);
        if (result.exit_code != 0) state.SkipWithError(result.message.c_str());
    }
}
BENCHMARK(BM_ImportJpeg12MpToFixedLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickJpeg12MpToFixedLayout(benchmark::State& state) {
    const std::string command = "convert '" + TwelveMegapixelJpeg() + "' -resize 320x200 -colors 256 'BMP3:" +
                                TwelveMegapixelJpeg() + ".magick.bmp' 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed (is ImageMagick installed?)");
    }
}
BENCHMARK(BM_ImageMagickJpeg12MpToFixedLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
