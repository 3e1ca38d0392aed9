// Pictures at the monitor's shape: the pixel aspect each PNG carries, the
// enlargement by whole factors to 4:3, and the setting that asks for it.
#include "platform/outputs/png.h"

#include <stdlib.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/outputs/record.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

struct Shape {
    int width, height;
    int aspect_w, aspect_h;  // one pixel's width to height on the 4:3 monitor
    int big_w, big_h;        // the enlarged picture
};

// "320x200" in the test's name and in a failure's message.
std::string SizeName(const Shape& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

void PrintTo(const Shape& s, std::ostream* os) { *os << SizeName(s); }

class AspectOfSize : public testing::TestWithParam<Shape> {};

TEST_P(AspectOfSize, PixelAspectAndEnlargedSize) {
    const Shape s = GetParam();
    const pc::PixelAspect aspect = pc::PixelAspectOf(s.width, s.height);
    EXPECT_EQ(aspect.width, s.aspect_w);
    EXPECT_EQ(aspect.height, s.aspect_h);
    const pc::PixelAspect factors = pc::EnlargeFactors(s.width, s.height);
    EXPECT_EQ(s.width * factors.width, s.big_w);
    EXPECT_EQ(s.height * factors.height, s.big_h);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AspectOfSize,
    testing::Values(Shape{320, 200, 5, 6, 1600, 1200}, Shape{320, 400, 5, 3, 1600, 1200},
                    Shape{640, 480, 1, 1, 640, 480}, Shape{640, 400, 5, 6, 3200, 2400},
                    Shape{320, 240, 1, 1, 320, 240}, Shape{800, 600, 1, 1, 800, 600},
                    Shape{1024, 768, 1, 1, 1024, 768}, Shape{640, 200, 5, 12, 3200, 2400},
                    // Exactly 16 x 9 is past the largest factor: 9 x 5 comes nearest (4:2.96).
                    Shape{360, 480, 16, 9, 3240, 2400},
                    // Exactly 16 x 15 is past it too, and any larger whole factor than 3 x 4
                    // passes the largest side: as it is, its pHYs alone says the shape.
                    Shape{1280, 1024, 16, 15, 1280, 1024}),
    [](const testing::TestParamInfo<Shape>& p) { return SizeName(p.param); });

// The pHYs chunk of a PNG file, read straight from its bytes: x and y pixels per unit, unit.
std::optional<std::vector<uint32_t>> PhysChunk(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
               static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = be32(at);
        const std::string type(bytes.begin() + static_cast<long>(at) + 4, bytes.begin() + static_cast<long>(at) + 8);
        if (type == "pHYs" && length == 9 && at + 17 <= bytes.size()) {
            return std::vector<uint32_t>{be32(at + 8), be32(at + 12), bytes[at + 16]};
        }
        if (type == "IDAT") return std::nullopt;  // it must come before the pixels
        at += 12 + length;
    }
    return std::nullopt;
}

// A picture whose every pixel differs from its neighbours.
pc::Picture Pattern(int w, int h, bool indexed) {
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.indexed = indexed;
    const int bytes = indexed ? 1 : 3;
    p.pixels.resize(static_cast<size_t>(w) * h * bytes);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7 + i / 317);
    for (int i = 0; i < 256; ++i) {
        p.palette[i][0] = static_cast<uint8_t>(i);
        p.palette[i][1] = static_cast<uint8_t>(255 - i);
        p.palette[i][2] = static_cast<uint8_t>(i * 3);
    }
    return p;
}

// Each pixel of BIG is the pixel of SMALL whose block it lies in.
void ExpectBlocks(const pc::Picture& small, const pc::Picture& big, int fx, int fy) {
    ASSERT_EQ(big.width, small.width * fx);
    ASSERT_EQ(big.height, small.height * fy);
    const int bytes = small.indexed ? 1 : 3;
    int wrong = 0;
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            for (int c = 0; c < bytes; ++c) {
                const size_t at = (static_cast<size_t>(y) * big.width + x) * bytes + c;
                const size_t from = (static_cast<size_t>(y / fy) * small.width + x / fx) * bytes + c;
                wrong += big.pixels[at] != small.pixels[from];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PngAspect, EveryShotCarriesItsPixelAspectAndKeepsItsSize) {
    const std::string dir = TempDir();
    for (const auto& [w, h, x_per_unit, y_per_unit] :
         {std::tuple{320, 200, 6u, 5u}, std::tuple{640, 480, 1u, 1u}, std::tuple{320, 400, 3u, 5u}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const std::string path = dir + "/shot.png";
        std::string error;
        const pc::Picture picture = Pattern(w, h, true);
        ASSERT_TRUE(pc::WritePng(picture, path, &error)) << error;
        // pHYs counts pixels per unit: 320 x 200 has 6 across for every 5 down.
        EXPECT_EQ(PhysChunk(path), (std::vector<uint32_t>{x_per_unit, y_per_unit, 0}));
        pc::Picture back;
        ASSERT_TRUE(pc::ReadPng(path, &back, &error)) << error;
        EXPECT_TRUE(back.indexed);
        ExpectBlocks(picture, back, 1, 1);
    }
}

TEST(PngAspect, EnlargedShotsAreWholeBlocksWithSquarePixels) {
    const std::string dir = TempDir();
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "RGB");
        const pc::Picture picture = Pattern(320, 200, indexed);
        const std::string path = dir + "/big.png";
        std::string error;
        ASSERT_TRUE(pc::WritePng(picture, path, &error, {.enlarge = true})) << error;
        EXPECT_EQ(PhysChunk(path), (std::vector<uint32_t>{1, 1, 0}));
        pc::Picture back;
        ASSERT_TRUE(pc::ReadPng(path, &back, &error)) << error;
        EXPECT_EQ(back.indexed, indexed);
        ExpectBlocks(picture, back, 5, 6);
        if (indexed) {
            EXPECT_EQ(std::memcmp(back.palette, picture.palette, sizeof back.palette), 0);
        }
    }
    // 320 x 400: each pixel 5 wide and 3 tall.
    const pc::Picture tall = Pattern(320, 400, true);
    ExpectBlocks(tall, pc::EnlargedToAspect(tall), 5, 3);
}

TEST(PngAspect, TheSettingIsYesOrNoAndStrict) {
    struct Case {
        const char* value;
        bool ok, on;
    };
    for (const Case c : {Case{"1", true, true}, Case{"yes", true, true}, Case{"0", true, false},
                         Case{"", true, false}, Case{"2", false, false}, Case{"on", false, false}}) {
        SCOPED_TRACE(c.value);
        ::setenv(pc::kAspectShotsVariable, c.value, 1);
        pc::RunSettings settings;
        std::string error;
        EXPECT_EQ(pc::SettingsFromEnvironment(&settings, &error), c.ok);
        EXPECT_EQ(settings.aspect_shots, c.on);
        if (!c.ok) {
            EXPECT_NE(error.find(pc::kAspectShotsVariable), std::string::npos) << error;
        }
        ::unsetenv(pc::kAspectShotsVariable);
    }
}

TEST(PngAspect, ARecordingTakesTheSameEnlargement) {
    const std::string path = TempDir() + "/big.webp";
    std::string error;
    auto recorder = pc::Recorder::Open(path, &error);
    ASSERT_TRUE(recorder) << error;
    recorder->EnlargeToAspect();
    const pc::Picture picture = Pattern(320, 200, true);
    recorder->Add(&picture, 0);
    ASSERT_TRUE(recorder->Finish(100'000, &error)) << error;

    const std::vector<uint8_t> bytes = ReadFile(path);
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_TRUE(decoder);
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    EXPECT_EQ(info.canvas_width, 1600u);
    EXPECT_EQ(info.canvas_height, 1200u);
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &rgba, &timestamp));
    int wrong = 0;
    for (int y = 0; y < 1200; y += 7) {
        for (int x = 0; x < 1600; x += 3) {
            const uint8_t index = picture.pixels[static_cast<size_t>(y / 6) * 320 + x / 5];
            const uint8_t* at = rgba + (static_cast<size_t>(y) * 1600 + x) * 4;
            for (int c = 0; c < 3; ++c) wrong += at[c] != picture.palette[index][c];
        }
    }
    EXPECT_EQ(wrong, 0);
    WebPAnimDecoderDelete(decoder);
}

TEST(PngAspect, ARunWithTheSettingShotsAt4To3) {
    RunOptions plain;
    plain.keys = "Esc";
    plain.shots = true;
    RunOptions big = plain;
    big.env[pc::kAspectShotsVariable] = "1";
    const RunResult small_run = RunProgram("viewbmp", {Sample("camera.bmp")}, plain);
    const RunResult big_run = RunProgram("viewbmp", {Sample("camera.bmp")}, big);
    ASSERT_EQ(small_run.exit_code, 0) << small_run.err;
    ASSERT_EQ(big_run.exit_code, 0) << big_run.err;
    // The picture at the key read.
    ASSERT_FALSE(small_run.Shots().empty());
    ASSERT_EQ(big_run.Shots().size(), small_run.Shots().size());
    const pc::Picture small = LoadShot(small_run.Shots().front());
    const pc::Picture enlarged = LoadShot(big_run.Shots().front());
    EXPECT_EQ(small.width, 320);  // the default stays the raw picture
    EXPECT_TRUE(enlarged.indexed);
    ExpectBlocks(small, enlarged, 5, 6);
}

}  // namespace
}  // namespace vgalab_test
