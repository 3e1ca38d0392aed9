// The header-driven and fixed-layout viewers through their executables, each
// run in a folder of its own holding ICE2.BMP: what lands on the screen and in
// the DAC, and how each ends.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/viewers/bmp_file.h"
#include "tests/viewers/viewer_run.h"

namespace vgalab_test {
namespace {

struct Viewed {
    RunResult run;
    pc::Picture shot;  // the first shot, or the final one when no key was read
    bool has_shot = false;
};

Viewed View(const std::string& program, const std::vector<uint8_t>& bytes, const std::string& adapter = "") {
    const std::string dir = TempDir();
    WriteFile(dir, "ICE2.BMP", bytes);
    Viewed viewed;
    viewed.run = RunViewerIn(program, dir, adapter);
    const std::vector<std::string> shots = viewed.run.Shots();
    if (!shots.empty()) {
        viewed.shot = LoadShot(shots.front());
        viewed.has_shot = true;
    }
    return viewed;
}

// The screen a viewer should show: the file's bytes from pixel_offset on, a
// row of width bytes padded to 4, first row at the bottom (top for top_down),
// the picture's corner at (left, top). Past the end of a file shorter than one
// reader block the reader's buffer still holds zeros.
std::vector<uint8_t> ExpectedScreen(const std::vector<uint8_t>& file, size_t pixel_offset, int width, int height,
                                    int left, int top, bool top_down = false, int screen_width = 320,
                                    int screen_height = 200) {
    std::vector<uint8_t> screen(static_cast<size_t>(screen_width) * screen_height, 0);
    const int stride = (width + 3) / 4 * 4;
    for (int r = 0; r < height; ++r) {
        const int y = top_down ? top + r : top + height - 1 - r;
        for (int c = 0; c < width; ++c) {
            const size_t at = pixel_offset + static_cast<size_t>(r) * stride + c;
            screen[static_cast<size_t>(y) * screen_width + left + c] = at < file.size() ? file[at] : 0;
        }
    }
    return screen;
}

// A width x height 8-bit picture, pixels 1 to 200, rows padded with 0xEE.
BmpFile Picture8(int width, int height, int colours = 256) {
    BmpFile bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.palette = PatternPalette(colours);
    bmp.clr_used = colours == 256 ? 0 : static_cast<uint32_t>(colours);
    const int rows = std::abs(height);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < width; ++c) bmp.pixels.push_back(static_cast<uint8_t>(1 + (c * 7 + r * 13) % 200));
        for (int p = width; p % 4 != 0; ++p) bmp.pixels.push_back(0xEE);
    }
    return bmp;
}

void ExpectScreen(const Viewed& viewed, const std::vector<uint8_t>& expected, const std::string& what) {
    ASSERT_TRUE(viewed.has_shot) << what << ": " << viewed.run.err;
    ASSERT_EQ(viewed.shot.pixels.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const int width = viewed.shot.width;
        ASSERT_EQ(viewed.shot.pixels[i], expected[i])
            << what << " at (" << i % width << ", " << i / width << ")";
    }
}

// The 6-bit DAC entries the program wrote, from the trace.
std::map<int, std::array<uint8_t, 3>> DacLoad(const RunResult& run) {
    const DacWrites writes = DacFromTrace(run.trace);
    return writes.loads.empty() ? std::map<int, std::array<uint8_t, 3>>{} : writes.loads.back();
}

std::array<uint8_t, 3> DacOfStored(const std::vector<uint8_t>& file, size_t at) {
    return {static_cast<uint8_t>(file[at + 2] >> 2), static_cast<uint8_t>(file[at + 1] >> 2),
            static_cast<uint8_t>(file[at] >> 2)};
}

const char* const kMode13Viewers[] = {"bmp256", "bmpseq", "bmpfix", "bmprle8"};

TEST(HeaderViewers, CentredPictureWithItsPaletteOnTheMode13Screen) {
    const BmpFile bmp = Picture8(100, 51);
    const std::vector<uint8_t> file = bmp.Bytes();
    const std::vector<uint8_t> expected = ExpectedScreen(file, 1078, 100, 51, 110, 74);
    for (const char* program : kMode13Viewers) {
        const Viewed viewed = View(program, file);
        EXPECT_EQ(viewed.run.exit_code, 0) << program << ": " << viewed.run.err;
        ExpectScreen(viewed, expected, program);
        const auto dac = DacLoad(viewed.run);
        ASSERT_EQ(dac.size(), 256u) << program;
        for (int k = 0; k < 256; ++k) EXPECT_EQ(dac.at(k), DacOfStored(file, 54 + 4 * k)) << program << " " << k;
        EXPECT_EQ(viewed.run.trace.front(), "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013") << program;
        EXPECT_EQ(viewed.run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003") << program;
    }
}

TEST(HeaderViewers, FullScreenPictureFillsItExactly) {
    const std::vector<uint8_t> file = Picture8(320, 200).Bytes();
    for (const char* program : kMode13Viewers) {
        const Viewed viewed = View(program, file);
        ExpectScreen(viewed, ExpectedScreen(file, 1078, 320, 200, 0, 0), program);
        EXPECT_EQ(viewed.shot.pixels[199 * 320], file[1078]) << program;  // first stored byte, bottom left
    }
}

TEST(HeaderViewers, SixteenColoursFoundByEachPlacement) {
    // biClrUsed 16, bfOffBits 118: by bfOffBits and counted both find the
    // palette at 54 and the pixels at 118; the fixed placement takes 256
    // entries from 54 and the pixels from 1078.
    const BmpFile bmp = Picture8(32, 40, 16);
    const std::vector<uint8_t> file = bmp.Bytes();
    ASSERT_EQ(file.size(), 118u + 32 * 40);
    struct Case {
        const char* program;
        size_t pixels_at;
        size_t entries;
    };
    for (const Case& c : {Case{"bmp256", 118, 16}, Case{"bmpseq", 118, 16}, Case{"bmpfix", 1078, 256},
                          Case{"bmprle8", 118, 16}}) {
        const Viewed viewed = View(c.program, file);
        EXPECT_EQ(viewed.run.exit_code, 0) << c.program;
        ExpectScreen(viewed, ExpectedScreen(file, c.pixels_at, 32, 40, 144, 80), c.program);
        const auto dac = DacLoad(viewed.run);
        ASSERT_EQ(dac.size(), c.entries) << c.program;
        for (size_t k = 0; k < c.entries; ++k)
            EXPECT_EQ(dac.at(static_cast<int>(k)), DacOfStored(file, 54 + 4 * k)) << c.program << " " << k;
    }
}

TEST(HeaderViewers, PlacementByOffBitsSkipsWhatLiesBeforeThePalette) {
    // 16 entries ending at bfOffBits 300: bmp256 finds them at 236, bmpseq reads from 54.
    BmpFile bmp = Picture8(8, 4, 16);
    bmp.between.assign(300 - 54 - 64, 0x11);
    for (const uint8_t b : bmp.palette) bmp.between.push_back(b);
    bmp.palette.clear();
    const std::vector<uint8_t> file = bmp.Bytes();
    ASSERT_EQ(file[10], 300 & 0xFF);
    const Viewed viewed = View("bmp256", file);
    ExpectScreen(viewed, ExpectedScreen(file, 300, 8, 4, 156, 98), "bmp256");
    EXPECT_EQ(DacLoad(viewed.run).at(3), DacOfStored(file, 236 + 12));
    const Viewed seq = View("bmpseq", file);
    ExpectScreen(seq, ExpectedScreen(file, 54 + 64, 8, 4, 156, 98), "bmpseq");
    EXPECT_EQ(DacLoad(seq.run).at(3), (std::array<uint8_t, 3>{0x11 >> 2, 0x11 >> 2, 0x11 >> 2}));
}

TEST(HeaderViewers, RowPadBytesAreSkipped) {
    for (const int width : {1, 2, 3, 5, 99}) {
        const std::vector<uint8_t> file = Picture8(width, 7).Bytes();
        const int left = (320 - width) / 2;
        for (const char* program : {"bmp256", "bmpseq", "bmprle8"}) {
            const Viewed viewed = View(program, file);
            ExpectScreen(viewed, ExpectedScreen(file, 1078, width, 7, left, 96), program);
            EXPECT_EQ(std::count(viewed.shot.pixels.begin(), viewed.shot.pixels.end(), 0xEE), 0)
                << program << " width " << width;
        }
    }
}

TEST(HeaderViewers, TopDownPictureStandsTheRightWayUp) {
    const BmpFile bottom_up = Picture8(30, 20);
    BmpFile top_down = bottom_up;
    top_down.height = -20;
    // The same picture stored top row first.
    top_down.pixels.clear();
    for (int r = 19; r >= 0; --r)
        top_down.pixels.insert(top_down.pixels.end(), bottom_up.pixels.begin() + r * 32,
                               bottom_up.pixels.begin() + (r + 1) * 32);
    for (const char* program : {"bmp256", "bmpfix", "bmprle8"}) {
        const Viewed a = View(program, bottom_up.Bytes());
        const Viewed b = View(program, top_down.Bytes());
        ASSERT_TRUE(a.has_shot && b.has_shot) << program;
        EXPECT_EQ(a.shot.pixels, b.shot.pixels) << program;
        EXPECT_EQ(b.shot.pixels[90 * 320 + 145], top_down.pixels[0]) << program;  // top stored row at Top
    }
}

TEST(HeaderViewers, TopDownPaddedSampleShowsItsRows) {
    const std::vector<uint8_t> file = ReadFile(Sample("coffee-237x158-topdown.bmp"));
    const size_t pixels_at = file[10] | file[11] << 8;
    const Viewed viewed = View("bmp256", file);
    ExpectScreen(viewed, ExpectedScreen(file, pixels_at, 237, 158, 41, 21, true), "bmp256");
}

TEST(HeaderViewers, PictureLargerThanTheScreenDrawsNothing) {
    const std::vector<uint8_t> blank(320 * 200, 0);
    for (const auto& [width, height] : {std::pair{321, 10}, std::pair{10, 201}, std::pair{400, 300}}) {
        const std::vector<uint8_t> file = Picture8(width, height).Bytes();
        for (const char* program : kMode13Viewers) {
            const Viewed viewed = View(program, file);
            EXPECT_EQ(viewed.run.exit_code, 0) << program;
            EXPECT_EQ(viewed.run.Shots().size(), 1u) << program << ": it waits for a key";
            ExpectScreen(viewed, blank, program);
        }
    }
}

TEST(HeaderViewers, TwentyFourBitFileKeepsTheDacAndShowsItsBytes) {
    BmpFile bmp;
    bmp.width = 8;
    bmp.height = 2;
    bmp.bit_count = 24;
    for (int i = 0; i < 48; ++i) bmp.pixels.push_back(static_cast<uint8_t>(100 + i));
    const std::vector<uint8_t> file = bmp.Bytes();
    for (const char* program : {"bmp256", "bmpseq", "bmprle8"}) {
        const Viewed viewed = View(program, file);
        EXPECT_EQ(viewed.run.exit_code, 0) << program;
        ExpectScreen(viewed, ExpectedScreen(file, 54, 8, 2, 156, 99), program);
        EXPECT_TRUE(std::find(viewed.run.trace.begin(), viewed.run.trace.end(), "out 3C8 00") !=
                    viewed.run.trace.end())
            << program;
        for (const std::string& line : viewed.run.trace) EXPECT_NE(line.rfind("out 3C9", 0), 0u) << program;
    }
}

TEST(HeaderViewers, PaletteOfMoreThan256EntriesWrapsOntoRegisterZero) {
    BmpFile bmp = Picture8(4, 4, 300);
    const std::vector<uint8_t> file = bmp.Bytes();
    const Viewed viewed = View("bmp256", file);
    ASSERT_TRUE(viewed.has_shot);
    for (int r = 0; r < 44; ++r) {
        const std::array<uint8_t, 3> dac = DacOfStored(file, 54 + 4 * (256 + r));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(viewed.shot.palette[r][c], pc::Dac6To8(dac[c])) << r;
    }
    ExpectScreen(viewed, ExpectedScreen(file, 54 + 1200, 4, 4, 158, 98), "bmp256");
}

TEST(Bmpcentr, PictureCentredOnThe640x480Screen) {
    const std::vector<uint8_t> file = Picture8(320, 200).Bytes();
    const Viewed viewed = View("bmpcentr", file);
    EXPECT_EQ(viewed.run.exit_code, 0) << viewed.run.err;
    ASSERT_EQ(viewed.shot.width, 640);
    ExpectScreen(viewed, ExpectedScreen(file, 1078, 320, 200, 160, 140, false, 640, 480), "bmpcentr");
}

TEST(Bmpcentr, WholeScreenPictureMovesTheWindowOncePerBank) {
    const std::vector<uint8_t> file = ReadFile(Sample("chelsea-640x480-8bit.bmp"));
    const Viewed viewed = View("bmpcentr", file);
    EXPECT_EQ(viewed.run.exit_code, 0) << viewed.run.err;
    ExpectScreen(viewed, ExpectedScreen(file, file[10] | file[11] << 8, 640, 480, 0, 0, false, 640, 480),
                 "bmpcentr");
    // Bottom row first: one move into bank 4, then three at each of the four
    // rows that straddle a bank boundary (into the lower bank, back up in
    // mid-row, down again for the next row).
    const auto moves = std::count_if(viewed.run.trace.begin(), viewed.run.trace.end(),
                                     [](const std::string& line) { return line.rfind("int10 ax=4F05", 0) == 0; });
    EXPECT_EQ(moves, 1 + 4 * 3);
}

TEST(Bmpcentr, WithoutTheVbeModeNothingIsDrawnAndItEndsNormally) {
    const Viewed viewed = View("bmpcentr", Picture8(1, 1).Bytes(), "vga");
    EXPECT_EQ(viewed.run.exit_code, 0) << viewed.run.err;
    EXPECT_EQ(viewed.run.err, "");
}

struct EndCase {
    const char* what;
    int exit_code;
    bool graphics;  // the mode was set (and, with exit code 0, a key read in it)
};

std::string CaseDir(const std::string& what) {
    const std::string dir = TempDir();
    if (what == "missing") return dir;
    if (what == "directory") {
        std::filesystem::create_directories(dir + "/ICE2.BMP");
        return dir;
    }
    std::vector<uint8_t> bytes = Picture8(16, 16).Bytes();
    if (what == "signature") bytes[1] = 'N';
    if (what == "empty") bytes.clear();
    const std::string path = WriteFile(dir, "ICE2.BMP", bytes);
    if (what == "read-only") ::chmod(path.c_str(), 0444);
    return dir;
}

class HeaderViewerEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(HeaderViewerEnds, AsThePictureAllows) {
    const EndCase& c = GetParam();
    const std::vector<std::string> wrapper =
        std::string(c.what) == "read-only" ? AsOrdinaryUser() : std::vector<std::string>{};
    for (const char* program : {"bmp256", "bmpseq", "bmpfix", "bmpcentr", "bmprle8", "bmp24"}) {
        const RunResult run = RunViewerIn(program, CaseDir(c.what), "", wrapper);
        EXPECT_EQ(run.exit_code, c.exit_code) << program << " " << c.what << ": " << run.err;
        EXPECT_EQ(run.trace.empty(), !c.graphics) << program << " " << c.what;
        EXPECT_FALSE(run.HasFinal()) << program << " " << c.what << ": not left in graphics";
        if (c.exit_code != 0) {
            EXPECT_NE(run.err.find("Runtime error " + std::to_string(c.exit_code)), std::string::npos) << program;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderViewerEnds,
                         ::testing::Values(EndCase{"missing", 2, false}, EndCase{"directory", 5, false},
                                           EndCase{"signature", 0, false}, EndCase{"empty", 0, false},
                                           EndCase{"read-only", 0, true}),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             std::string name = param.param.what;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// ---- RLE8 ----------------------------------------------------------------------

// A 4 x 2 RLE8 picture (Left 158, Top 99, decoding from (158, 100)) with 256 palette entries.
std::vector<uint8_t> Rle8File(const std::vector<uint8_t>& stream, uint32_t compression = 1, int width = 4,
                              int height = 2) {
    BmpFile bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.compression = compression;
    bmp.palette = PatternPalette(256);
    bmp.pixels = stream;
    return bmp.Bytes();
}

struct Painted {
    int x, y;
    uint8_t colour;
};

struct RleCase {
    const char* what;
    std::vector<uint8_t> stream;
    std::vector<Painted> painted;  // every other pixel stays 0
};

std::vector<Painted> PaintedRun(int x, int y, int count, uint8_t colour) {
    std::vector<Painted> out;
    for (int i = 0; i < count; ++i) {
        const int at = y * 320 + x + i;
        out.push_back({at % 320, at / 320, colour});
    }
    return out;
}

std::vector<Painted> Join(std::vector<Painted> a, const std::vector<Painted>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// count copies of bytes, then tail.
std::vector<uint8_t> Repeated(const std::vector<uint8_t>& bytes, int count, const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(Bmprle8, StreamsPaintWhereTheCursorGoes) {
    const RleCase cases[] = {
        // Row 100 is offset 32000: 131 steps of 255 columns pass 65536 and come round to offset 27.
        {"the offset wraps inside the segment", Repeated({0x00, 0x02, 0xFF, 0x00}, 131, {0x01, 0x09, 0x00, 0x01}),
         {{27, 0, 9}}},
        // 101 ends of line take the cursor to row 65535, offset -320 + column: column 358 is offset 38.
        {"rows above row 0 wrap too", Repeated({0x00, 0x00}, 101, {0x00, 0x02, 0xC8, 0x00, 0x01, 0x05, 0x00, 0x01}),
         {{38, 0, 5}}},
        {"runs, end of line, absolute run with pad",
         {0x04, 0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x01},
         Join(PaintedRun(158, 100, 4, 5), {{158, 99, 1}, {159, 99, 2}, {160, 99, 3}})},
        {"absolute run of four has no pad, runs pass the right edge",
         {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x06, 0x09, 0x00, 0x01},
         Join({{158, 100, 1}, {159, 100, 2}, {160, 100, 3}, {161, 100, 4}}, PaintedRun(162, 100, 6, 9))},
        {"delta", {0x00, 0x02, 0x05, 0x01, 0x01, 0x07, 0x00, 0x01}, {{163, 99, 7}}},
        {"255 pixels wrap onto the next screen row", {0xFF, 0x07, 0x00, 0x01}, PaintedRun(158, 100, 255, 7)},
        {"end of line above the top row", {0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x01}, {{158, 98, 8}}},
        {"no end escape: the file's end ends it", {0x02, 0x03}, PaintedRun(158, 100, 2, 3)},
        {"file ends inside an absolute run", {0x00, 0x05, 0x01, 0x02}, {{158, 100, 1}, {159, 100, 2}}},
        {"file ends inside a delta", {0x01, 0x04, 0x00, 0x02, 0x05}, {{158, 100, 4}}},
        {"file ends inside a pair", {0x02, 0x03, 0x04}, PaintedRun(158, 100, 2, 3)},
        {"nothing after the escape is drawn", {0x00, 0x01, 0x05, 0x06}, {}},
    };
    for (const RleCase& c : cases) {
        const Viewed viewed = View("bmprle8", Rle8File(c.stream));
        EXPECT_EQ(viewed.run.exit_code, 0) << c.what << ": " << viewed.run.err;
        std::vector<uint8_t> expected(320 * 200, 0);
        for (const Painted& p : c.painted) expected[static_cast<size_t>(p.y) * 320 + p.x] = p.colour;
        ExpectScreen(viewed, expected, c.what);
    }
}

// An RLE8 decoder of the tests' own, pixel by pixel: each pixel at (row x 320
// + column) mod 65536 of the segment, the cursor from Rle8File's (158, 100)
// moving up a row at each end of line; the screen is the segment's first 64000.
std::vector<uint8_t> OracleScreen(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> segment(65536, 0);
    uint16_t x = 158, y = 100;
    const auto plot = [&](uint8_t colour) {
        segment[static_cast<uint16_t>(y * 320 + x)] = colour;
        ++x;
    };
    size_t i = 0;
    const auto left = [&](size_t n) { return stream.size() - i >= n; };
    while (left(2)) {
        const uint8_t first = stream[i], second = stream[i + 1];
        i += 2;
        if (first != 0) {
            for (int k = 0; k < first; ++k) plot(second);
        } else if (second == 0) {
            x = 158;
            --y;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            if (!left(2)) break;
            x = static_cast<uint16_t>(x + stream[i]);
            y = static_cast<uint16_t>(y - stream[i + 1]);
            i += 2;
        } else {
            for (int k = 0; k < second && left(1); ++k) plot(stream[i++]);
            i += second & 1;
        }
    }
    segment.resize(320 * 200);
    return segment;
}

struct OffScreenCase {
    const char* what;
    std::vector<uint8_t> stream;
};

// A stream of count escapes and runs drawn from seed: mostly long encoded
// runs that carry the cursor past the screen's edges, with ends of line,
// deltas and absolute runs between them.
std::vector<uint8_t> RandomStream(uint32_t seed, int count) {
    std::mt19937 random(seed);
    const auto below = [&](uint32_t n) { return static_cast<uint8_t>(random() % n); };
    std::vector<uint8_t> stream;
    for (int k = 0; k < count; ++k) {
        switch (below(8)) {
            case 0: stream.insert(stream.end(), {0x00, 0x00}); break;
            case 1: stream.insert(stream.end(), {0x00, 0x02, below(256), below(256)}); break;
            case 2: {
                const uint8_t length = static_cast<uint8_t>(3 + below(253));
                stream.insert(stream.end(), {0x00, length});
                for (int b = 0; b < length + (length & 1); ++b) stream.push_back(below(256));
                break;
            }
            default: stream.insert(stream.end(), {static_cast<uint8_t>(1 + below(255)), below(256)}); break;
        }
    }
    stream.insert(stream.end(), {0x00, 0x01});
    return stream;
}

class Bmprle8OffScreen : public ::testing::TestWithParam<OffScreenCase> {};

TEST_P(Bmprle8OffScreen, PaintsAsThePixelByPixelDecoder) {
    const OffScreenCase& c = GetParam();
    const Viewed viewed = View("bmprle8", Rle8File(c.stream));
    EXPECT_EQ(viewed.run.exit_code, 0) << viewed.run.err;
    ExpectScreen(viewed, OracleScreen(c.stream), c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Bmprle8OffScreen,
    ::testing::Values(
        // 2001 runs of 255 and 254 go round the segment nearly eight times.
        OffScreenCase{"full runs round the segment", Repeated({0xFF, 0x21, 0xFF, 0x42, 0xFE, 0x63}, 667, {0x00, 0x01})},
        // Each row runs 4080 pixels past the screen's right edge before its end of line.
        OffScreenCase{"rows past the right edge", Repeated(Repeated({0xFF, 0x11, 0xFF, 0x77}, 8, {0x00, 0x00}), 60, {})},
        // A delta to column 65000: the runs after it wrap into the top rows.
        OffScreenCase{"runs after a far delta", Repeated({0x00, 0x02, 0xFF, 0x00}, 255, Repeated({0xFF, 0x5A}, 300, {}))},
        OffScreenCase{"a mixed stream", RandomStream(7, 4000)},
        OffScreenCase{"another mixed stream", RandomStream(1234, 4000)}),
    [](const ::testing::TestParamInfo<OffScreenCase>& param) {
        std::string name = param.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Bmprle8, PairsAcrossTheReadersBlockEdgeAtAnOddDataOffset) {
    // A stream's pairs start at even offsets from the pixel data: one byte
    // before it puts the two bytes of the pair at file offset 8191 on either
    // side of the reader's first block edge; a mixed stream passes the next.
    std::vector<uint8_t> stream = Repeated({0x03, 0x21, 0x00, 0x00}, 2100, {});
    const std::vector<uint8_t> mixed = RandomStream(99, 4000);
    stream.insert(stream.end(), mixed.begin(), mixed.end());
    ASSERT_GT(stream.size(), 2u * 8192);
    BmpFile bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.compression = 1;
    bmp.palette = PatternPalette(256);
    bmp.between = {0x00};
    bmp.pixels = stream;
    const Viewed viewed = View("bmprle8", bmp.Bytes());
    EXPECT_EQ(viewed.run.exit_code, 0) << viewed.run.err;
    ExpectScreen(viewed, OracleScreen(stream), "odd data offset");
}

TEST(Bmprle8, CompressionByItsLow16Bits) {
    const std::vector<uint8_t> stream = {0x03, 0x09, 0x00, 0x01};
    // 65537 is RLE8; 2 (RLE4) and others draw nothing but load the palette.
    for (const uint32_t compression : {1u, 65537u, 2u, 3u, 0x20000u + 2}) {
        const Viewed viewed = View("bmprle8", Rle8File(stream, compression));
        EXPECT_EQ(viewed.run.exit_code, 0) << compression;
        std::vector<uint8_t> expected(320 * 200, 0);
        if ((compression & 0xFFFF) == 1)
            for (const Painted& p : PaintedRun(158, 100, 3, 9)) expected[static_cast<size_t>(p.y) * 320 + p.x] = p.colour;
        ExpectScreen(viewed, expected, std::to_string(compression));
        EXPECT_EQ(DacLoad(viewed.run).size(), 256u) << compression;
    }
}

TEST(Bmprle8, StaleBufferBytesPastTheEndAreNotDecoded) {
    // No-op deltas across a block boundary, then one pixel, then the file
    // ends without its escape; the reader's buffer beyond holds the file's
    // first block again, headers and palette, which would paint at once.
    std::vector<uint8_t> stream;
    while (stream.size() < 8192 + 100 - 1078 - 2) {
        for (const uint8_t b : {0x00, 0x02, 0x00, 0x00}) stream.push_back(b);
    }
    stream.resize(8192 + 100 - 1078 - 2);
    const size_t tail = stream.size() % 4;
    stream.resize(stream.size() - tail);
    stream.push_back(0x01);
    stream.push_back(0x05);
    const Viewed viewed = View("bmprle8", Rle8File(stream));
    EXPECT_EQ(viewed.run.exit_code, 0) << viewed.run.err;
    std::vector<uint8_t> expected(320 * 200, 0);
    expected[100 * 320 + 158] = 5;
    ExpectScreen(viewed, expected, "ends at the end of the file");
}

TEST(Bmprle8, CompressedSampleShowsTheUncompressedPicture) {
    // An independent decoder finds the same pixels in both samples.
    const Viewed rle = View("bmprle8", ReadFile(Sample("coffee-240x160-rle8.bmp")));
    const Viewed plain = View("bmp256", ReadFile(Sample("coffee-240x160-8bit.bmp")));
    ASSERT_TRUE(rle.has_shot && plain.has_shot);
    EXPECT_EQ(rle.shot.pixels, plain.shot.pixels);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rle.shot.palette[i][c], plain.shot.palette[i][c]) << i;
}

// ---- The fixed-layout viewers ---------------------------------------------------

std::vector<uint8_t> NumberedBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(1 + (i * 31 + i / 251) % 255);
    bytes[0] = 'X';  // no signature: none is tested
    return bytes;
}

TEST(FixedViewers, WholeFileFillsTheScreenFromFixedOffsets) {
    const std::vector<uint8_t> file = NumberedBytes(65078);
    for (const char* program : {"rawview", "fileview"}) {
        const Viewed viewed = View(program, file);
        EXPECT_EQ(viewed.run.exit_code, 0) << program << ": " << viewed.run.err;
        ExpectScreen(viewed, ExpectedScreen(file, 1078, 320, 200, 0, 0), program);
        EXPECT_EQ(viewed.shot.pixels[199 * 320], file[1078]) << program;
        EXPECT_EQ(viewed.shot.pixels[319], file[65077]) << program;
        const auto dac = DacLoad(viewed.run);
        ASSERT_EQ(dac.size(), 256u) << program;
        for (int k = 0; k < 256; ++k) EXPECT_EQ(dac.at(k), DacOfStored(file, 54 + 4 * k)) << program;
    }
}

TEST(FixedViewers, OneByteShort) {
    const std::vector<uint8_t> file = NumberedBytes(65077);
    std::vector<uint8_t> whole = file;
    whole.push_back(0);
    std::vector<uint8_t> expected = ExpectedScreen(whole, 1078, 320, 200, 0, 0);

    // fileview: the read that finds no byte ends it with run-time error 100, in mode 13h.
    const Viewed file_view = View("fileview", file);
    EXPECT_EQ(file_view.run.exit_code, 100);
    EXPECT_NE(file_view.run.err.find("Runtime error 100"), std::string::npos) << file_view.run.err;
    EXPECT_TRUE(file_view.run.HasFinal());
    EXPECT_EQ(file_view.run.Shots().size(), 1u);  // no key read
    expected[319] = 0;
    ExpectScreen(file_view, expected, "fileview");

    // rawview: the last pixel is a stale byte of the buffer, from the block before.
    const Viewed raw_view = View("rawview", file);
    EXPECT_EQ(raw_view.run.exit_code, 0);
    expected[319] = file[65077 - 8192];
    ExpectScreen(raw_view, expected, "rawview");
}

TEST(FixedViewers, ReadOnlyFileOpens) {
    const std::string dir = TempDir();
    const std::vector<uint8_t> file = NumberedBytes(65078);
    ::chmod(WriteFile(dir, "ICE2.BMP", file).c_str(), 0444);
    for (const char* program : {"rawview", "fileview"}) {
        RunOptions options;
        options.keys = "Esc";
        options.shots = true;
        options.working_dir = dir;
        options.wrapper = AsOrdinaryUser();
        const RunResult run = RunProgram(program, {}, options);
        EXPECT_EQ(run.exit_code, 0) << program << ": " << run.err;
        ASSERT_EQ(run.Shots().size(), 1u) << program;
        EXPECT_EQ(LoadShot(run.Shots()[0]).pixels[319], file[65077]) << program;
    }
}

class FixedViewerEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(FixedViewerEnds, AsThePictureAllows) {
    const EndCase& c = GetParam();
    for (const char* program : {"rawview", "fileview"}) {
        const RunResult run = RunViewerIn(program, CaseDir(c.what));
        EXPECT_EQ(run.exit_code, c.exit_code) << program << " " << c.what << ": " << run.err;
        ASSERT_FALSE(run.trace.empty()) << program;
        EXPECT_EQ(run.trace.front(), "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013") << program;
        // A failed open leaves the display in mode 13h.
        EXPECT_EQ(run.HasFinal(), c.exit_code != 0) << program << " " << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedViewerEnds,
                         ::testing::Values(EndCase{"missing", 2, true}, EndCase{"directory", 5, true}),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             std::string name = param.param.what;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace vgalab_test
