// The importer's parts in-process: the RLE8 stream, the fitting, the
// resampling filter and the darkest entry at 0.
#include <algorithm>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "import/bmp_write.h"
#include "import/resample.h"
#include "tests/import/tools.h"

namespace vgalab_test {
namespace {

using namespace picture_import;

Indexed Rows(std::vector<std::vector<uint8_t>> rows) {
    Indexed picture{.width = int(rows.front().size()), .height = int(rows.size()), .palette = {}, .pixels = {}};
    for (const auto& row : rows) picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
    return picture;
}

struct StreamCase {
    const char* name;
    std::vector<std::vector<uint8_t>> rows;  // top row first
    std::vector<uint8_t> stream;
};

class Rle8Streams : public testing::TestWithParam<StreamCase> {};

TEST_P(Rle8Streams, AsTheFormatSpellsThem) {
    EXPECT_EQ(Rle8Stream(Rows(GetParam().rows)), GetParam().stream);
}

std::vector<uint8_t> Repeated(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<uint8_t> Counting(size_t count) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < count; ++i) v.push_back(uint8_t(i * 3 + 1));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Rle8Streams,
    testing::Values(
        StreamCase{.name = "run", .rows = {{5, 5, 5, 5}}, .stream = {4, 5, 0, 1}},
        // Three different pixels: an absolute run with its pad byte.
        StreamCase{.name = "absolute_odd", .rows = {{1, 2, 3}}, .stream = {0, 3, 1, 2, 3, 0, 0, 1}},
        StreamCase{.name = "absolute_even", .rows = {{1, 2, 3, 4}}, .stream = {0, 4, 1, 2, 3, 4, 0, 1}},
        // One or two pixels cannot be an absolute run (00 01, 00 02 are escapes).
        StreamCase{.name = "two_single", .rows = {{1, 2}}, .stream = {1, 1, 1, 2, 0, 1}},
        StreamCase{.name = "one", .rows = {{9}}, .stream = {1, 9, 0, 1}},
        StreamCase{.name = "pair_then_run", .rows = {{7, 7, 3, 3, 3}}, .stream = {2, 7, 3, 3, 0, 1}},
        StreamCase{.name = "literal_then_run", .rows = {{1, 2, 3, 4, 4, 4, 4}},
                   .stream = {0, 3, 1, 2, 3, 0, 4, 4, 0, 1}},
        // A run splits at 255; so does an absolute run.
        StreamCase{.name = "long_run", .rows = {Repeated(7, 300)}, .stream = {255, 7, 45, 7, 0, 1}},
        StreamCase{.name = "long_absolute", .rows = {Counting(258)},
                   .stream = Joined({{0, 255}, Counting(255), {0}, {0, 3}, {Counting(258)[255], Counting(258)[256],
                                                                         Counting(258)[257], 0}, {0, 1}})},
        // Bottom row first, an end of line between rows, the end of bitmap last.
        StreamCase{.name = "rows", .rows = {{1, 1, 1}, {2, 2, 2}}, .stream = {3, 2, 0, 0, 3, 1, 0, 1}}),
    [](const testing::TestParamInfo<StreamCase>& param_info) { return std::string(param_info.param.name); });

// A straightforward decoder of the format, to check streams of any picture.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& s, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0xEE);
    int x = 0, y = height - 1;
    for (size_t i = 0; i + 1 < s.size();) {
        const uint8_t first = s[i], second = s[i + 1];
        i += 2;
        if (first > 0) {
            for (int k = 0; k < first; ++k, ++x) {
                EXPECT_LT(x, width);
                if (x < width && y >= 0) pixels[size_t(y) * size_t(width) + size_t(x)] = second;
            }
        } else if (second == 0) {
            x = 0;
            --y;
        } else if (second == 1) {
            EXPECT_EQ(i, s.size()) << "bytes after the end of bitmap";
            return pixels;
        } else {
            EXPECT_GE(second, 3);
            for (int k = 0; k < second; ++k, ++x) {
                if (x < width && y >= 0) pixels[size_t(y) * size_t(width) + size_t(x)] = s[i];
                ++i;
            }
            i += second % 2;
        }
    }
    ADD_FAILURE() << "no end of bitmap";
    return pixels;
}

TEST(Rle8, MixedPicturesDecodeToTheirPixels) {
    std::mt19937 random(7);
    for (const int width : {1, 2, 3, 17, 255, 256, 320, 611}) {
        Indexed picture{.width = width, .height = 9, .palette = {}, .pixels = {}};
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < width; ++x) {
                // Noise, short repeats and long flat stretches by turns.
                const int zone = (x / 40 + y) % 3;
                picture.pixels.push_back(zone == 0 ? uint8_t(random()) : zone == 1 ? uint8_t(x / 2) : uint8_t(y));
            }
        }
        EXPECT_EQ(Decode(Rle8Stream(picture), width, 9), picture.pixels) << width;
    }
}

struct PlaceCase {
    int width, height, frame_width, frame_height;
    Fit fit;
    double pixel_aspect;  // of the frame's pixels
    Placement want;
};

class Fitting : public testing::TestWithParam<PlaceCase> {};

TEST_P(Fitting, PlacesThePicture) {
    const PlaceCase& c = GetParam();
    const Placement p = Place(c.width, c.height, c.frame_width, c.frame_height, c.fit, c.pixel_aspect);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
    // 5/6 has no exact binary fraction: a few units in the last place either way.
    EXPECT_NEAR(p.source_x, c.want.source_x, 1e-9);
    EXPECT_NEAR(p.source_y, c.want.source_y, 1e-9);
    EXPECT_NEAR(p.source_width, c.want.source_width, 1e-9);
    EXPECT_NEAR(p.source_height, c.want.source_height, 1e-9);
}

constexpr double kSquare = 1.0, kFiveToSix = 5.0 / 6.0;

INSTANTIATE_TEST_SUITE_P(
    Cases, Fitting,
    testing::Values(
        // Square pixels: 4:3 into 320 x 200 is 267 x 200 between bars of 26 and 27 columns.
        PlaceCase{4000, 3000, 320, 200, Fit::kContain, kSquare,
                  {.x = 26, .y = 0, .width = 267, .height = 200, .source_width = 4000, .source_height = 3000}},
        PlaceCase{640, 200, 320, 200, Fit::kContain, kSquare,
                  {.x = 0, .y = 50, .width = 320, .height = 100, .source_width = 640, .source_height = 200}},
        // A small picture grows to fit.
        PlaceCase{16, 16, 320, 200, Fit::kContain, kSquare,
                  {.x = 60, .y = 0, .width = 200, .height = 200, .source_width = 16, .source_height = 16}},
        // Cover keeps the middle 4000 x 2500 of a 4:3 picture.
        PlaceCase{4000, 3000, 320, 200, Fit::kCover, kSquare,
                  {.width = 320, .height = 200, .source_x = 0, .source_y = 250, .source_width = 4000,
                   .source_height = 2500}},
        PlaceCase{4000, 3000, 320, 200, Fit::kStretch, kSquare,
                  {.width = 320, .height = 200, .source_width = 4000, .source_height = 3000}},
        // Pixels 5 wide and 6 high, as the 320 x 200 modes show them: 4:3 fills the frame.
        PlaceCase{4000, 3000, 320, 200, Fit::kContain, kFiveToSix,
                  {.x = 0, .y = 0, .width = 320, .height = 200, .source_width = 4000, .source_height = 3000}},
        PlaceCase{4000, 3000, 320, 200, Fit::kCover, kFiveToSix,
                  {.width = 320, .height = 200, .source_width = 4000, .source_height = 3000}},
        // A square picture takes 200 rows and 240 columns (240 x 5 = 200 x 6).
        PlaceCase{16, 16, 320, 200, Fit::kContain, kFiveToSix,
                  {.x = 40, .y = 0, .width = 240, .height = 200, .source_width = 16, .source_height = 16}},
        // Cover: all 400 columns over the 320, the middle 300 of the 400 rows.
        PlaceCase{400, 400, 320, 200, Fit::kCover, kFiveToSix,
                  {.width = 320, .height = 200, .source_x = 0, .source_y = 50, .source_width = 400,
                   .source_height = 300}},
        PlaceCase{640, 200, 320, 200, Fit::kStretch, kFiveToSix,
                  {.width = 320, .height = 200, .source_width = 640, .source_height = 200}}),
    [](const testing::TestParamInfo<PlaceCase>& param) {
        const PlaceCase& c = param.param;
        const char* fit = c.fit == Fit::kContain ? "contain" : c.fit == Fit::kCover ? "cover" : "stretch";
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "_into_" + std::to_string(c.frame_width) +
               "x" + std::to_string(c.frame_height) + "_" + fit + (c.pixel_aspect == kSquare ? "_square" : "_5to6") +
               "_" + std::to_string(param.index);
    });

Picture Grey(int width, int height, const std::vector<int>& values) {
    Picture p{.width = width, .height = height, .rgb = {}};
    for (int v : values) p.rgb.insert(p.rgb.end(), 3, uint8_t(v));
    return p;
}

TEST(Resampling, ShrinkingAveragesTheAreaEachPixelCovers) {
    // 6 x 1 into 4 x 1: each output pixel covers 1.5 source pixels.
    const Picture source = Grey(6, 1, {0, 60, 120, 180, 240, 30});
    const Picture out = Resample(source, Place(6, 1, 4, 1, Fit::kStretch, 1.0));
    const double want[4] = {(0 + 60 * 0.5) / 1.5, (60 * 0.5 + 120) / 1.5, (180 + 240 * 0.5) / 1.5,
                            (240 * 0.5 + 30) / 1.5};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(out.rgb[size_t(x) * 3], want[x], 0.5) << x;
}

TEST(Resampling, TheSameSizeKeepsEveryPixelAndGrowingIsSmooth) {
    std::vector<int> values;
    for (int i = 0; i < 35; ++i) values.push_back((i * 71) % 256);
    const Picture source = Grey(7, 5, values);
    EXPECT_EQ(Resample(source, Place(7, 5, 7, 5, Fit::kContain, 1.0)).rgb, source.rgb);
    // A ramp doubled stays a ramp: no steps of two equal pixels, as picking would give.
    const Picture ramp = Grey(8, 1, {0, 32, 64, 96, 128, 160, 192, 224});
    const Picture big = Resample(ramp, Place(8, 1, 16, 1, Fit::kStretch, 1.0));
    for (int x = 4; x < 12; ++x) EXPECT_NEAR(big.rgb[size_t(x) * 3], 16 * x - 8, 1) << x;
}

TEST(Dark0, TheDarkestEntryMovesToZeroAndThePictureStaysTheSame) {
    Indexed picture{.width = 4, .height = 1, .palette = {{200, 200, 200}, {10, 20, 5}, {0, 0, 90}, {255, 0, 0}},
                    .pixels = {0, 1, 2, 3}};
    DarkestToZero(&picture);
    // By 299 R + 587 G + 114 B: (10, 20, 5) is 15 720, (0, 0, 90) is 10 260.
    EXPECT_EQ(picture.palette[0], (std::array<uint8_t, 3>{0, 0, 90}));
    EXPECT_EQ(picture.palette[2], (std::array<uint8_t, 3>{200, 200, 200}));
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{2, 1, 0, 3}));
}

}  // namespace
}  // namespace vgalab_test
