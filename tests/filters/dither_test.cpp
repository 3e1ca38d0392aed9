// dither8 and dither2x through their executables: the screens checked against
// a threshold matrix built here by its recursion and luminances worked out in
// exact integers, the window moves of the double-size picture, and the ends
// of bad input.
#include <array>
#include <cstdio>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/oracles.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

using Colour = std::array<uint8_t, 3>;  // red, green, blue
using Matrix = std::array<std::array<int, 8>, 8>;

// M(2k) = [[4M(k), 4M(k) + 2], [4M(k) + 3, 4M(k) + 1]] from M(1) = [0]; the
// first index, the row, goes by X.
Matrix Bayer() {
    std::vector<std::vector<int>> m = {{0}};
    while (m.size() < 8) {
        const size_t n = m.size();
        std::vector<std::vector<int>> next(2 * n, std::vector<int>(2 * n));
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                next[i][j] = 4 * m[i][j];
                next[i][j + n] = 4 * m[i][j] + 2;
                next[i + n][j] = 4 * m[i][j] + 3;
                next[i + n][j + n] = 4 * m[i][j] + 1;
            }
        }
        m = next;
    }
    Matrix out{};
    for (size_t i = 0; i < 8; ++i)
        for (size_t j = 0; j < 8; ++j) out[i][j] = m[i][j];
    return out;
}

int Threshold(int x, int y) {
    static const Matrix bayer = Bayer();
    return bayer[static_cast<size_t>(x % 8)][static_cast<size_t>(y % 8)];
}

using vgalab_test::ExactLuminance;

uint8_t Dithered(int x, int y, int grey) { return grey / 4 > Threshold(x, y) ? 15 : 0; }

// Screens [y * width + x] of a picture: one pixel per picture pixel, or 2 x 2.
std::vector<uint8_t> Oracle(const FixedLayout& image, int scale) {
    const int width = 320 * scale, height = 200 * scale;
    std::vector<uint8_t> screen(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grey = ExactLuminance(image.palette[image.At(x / scale, y / scale)]);
            EXPECT_GE(grey, 0) << "a picture without exact halves";
            screen[static_cast<size_t>(y * width + x)] = Dithered(x, y, grey);
        }
    }
    return screen;
}

// Entry 9 in the colour, every pixel 9; the other entries bright, so that a
// pixel dithered by another entry shows.
FixedLayout OneColour(const Colour& colour) {
    FixedLayout image;
    for (auto& entry : image.palette) entry[0] = entry[1] = entry[2] = 200;
    for (int c = 0; c < 3; ++c) image.palette[9][c] = colour[c];
    image.pixels.assign(image.pixels.size(), 9);
    return image;
}

// Random colours (no exact halves) and a pattern that differs under flips.
FixedLayout Mixed() {
    FixedLayout image;
    std::mt19937 gen(5);
    for (auto& entry : image.palette) {
        do {
            for (auto& c : entry) c = static_cast<uint8_t>(gen());
        } while (ExactLuminance(entry) < 0);
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.At(x, y) = static_cast<uint8_t>(x * 7 + y * 13 + x * y / 5);
    return image;
}

RunResult RunDither(const std::string& program, const std::vector<uint8_t>& bytes, const std::string& adapter = "") {
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.trace = true;
    options.adapter = adapter;
    return RunProgram(program, {WriteFile(TempDir(), "p.bmp", bytes)}, options);
}

pc::Picture OnlyShot(const RunResult& run) {
    EXPECT_EQ(run.Shots().size(), 1u);
    return run.Shots().empty() ? pc::Picture{} : LoadShot(run.Shots()[0]);
}

struct LevelCase {
    const char* what;
    Colour colour;
    int level;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.what; }

class DitherLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DitherLevels, OneColourLightsItsLevelInEveryTileAtBothSizes) {
    const LevelCase& c = GetParam();
    const FixedLayout image = OneColour(c.colour);
    const RunResult small = RunDither("dither8", image.Bytes());
    ASSERT_EQ(small.exit_code, 0) << small.err;
    const pc::Picture d8 = OnlyShot(small);
    ASSERT_EQ(d8.width, 320);
    ASSERT_EQ(d8.height, 200);
    EXPECT_EQ(d8.pixels, Oracle(image, 1));
    for (int ty = 0; ty < 200; ty += 8) {
        for (int tx = 0; tx < 320; tx += 8) {
            int lit = 0;
            for (int y = ty; y < ty + 8; ++y)
                for (int x = tx; x < tx + 8; ++x) lit += d8.pixels[static_cast<size_t>(y * 320 + x)] == 15;
            ASSERT_EQ(lit, c.level) << "tile at " << tx << "," << ty;
        }
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t p = d8.pixels[static_cast<size_t>(y * 320 + x)];
            // At the top level only the threshold 63 stays black: (7 + 8i, 8j).
            if (c.level == 63) {
                ASSERT_EQ(p == 0, x % 8 == 7 && y % 8 == 0) << x << "," << y;
            }
            if (c.level == 32) {
                ASSERT_EQ(p == 15, Threshold(x, y) < 32) << x << "," << y;
            }
        }
    }

    const RunResult large = RunDither("dither2x", image.Bytes());
    ASSERT_EQ(large.exit_code, 0) << large.err;
    const pc::Picture d2 = OnlyShot(large);
    ASSERT_EQ(d2.width, 640);
    ASSERT_EQ(d2.height, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(d2.pixels[static_cast<size_t>(y * 640 + x)], d8.pixels[static_cast<size_t>((y % 8) * 320 + x % 8)])
                << "dither8's tile at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Colours, DitherLevels,
    ::testing::Values(LevelCase{"black", {0, 0, 0}, 0}, LevelCase{"grey_3", {3, 3, 3}, 0},
                      LevelCase{"grey_128", {128, 128, 128}, 32}, LevelCase{"grey_252", {252, 252, 252}, 63},
                      LevelCase{"white", {255, 255, 255}, 63}, LevelCase{"pure_blue_29", {0, 0, 255}, 7},
                      LevelCase{"pure_red_76", {255, 0, 0}, 19}),
    [](const ::testing::TestParamInfo<LevelCase>& case_info) { return std::string(case_info.param.what); });

TEST(Dither8, EachPixelByItsOwnEntryBottomRowFirstInTheModesPalette) {
    const FixedLayout image = Mixed();
    const RunResult run = RunDither("dither8", image.Bytes());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const pc::Picture shot = OnlyShot(run);
    EXPECT_EQ(shot.pixels, Oracle(image, 1));
    // The index write of the frame and no colour after it: the default palette stays.
    EXPECT_EQ(run.trace, (std::vector<std::string>{"int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013", "out 3C8 00",
                                                   "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003"}));
    EXPECT_EQ(shot.palette[0][0] + shot.palette[0][1] + shot.palette[0][2], 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[15][c], 255);
}

struct BankCase {
    const char* adapter;
    int step;  // window positions per 64 KB bank
};

void PrintTo(const BankCase& c, std::ostream* os) { *os << c.adapter; }

class Dither2xBanks : public ::testing::TestWithParam<BankCase> {};

// The window moves of the drawing order: rows from the bottom pair up, each
// picture pixel as (2x, 2y), (2x + 1, 2y), (2x, 2y + 1), (2x + 1, 2y + 1),
// a move whenever a pixel lies in another bank than the one before it.
std::vector<std::string> WindowMoves(int step) {
    std::vector<std::string> moves;
    int bank = 0;  // after the mode set
    for (int y = 199; y >= 0; --y) {
        for (int x = 0; x < 320; ++x) {
            for (const auto& [sx, sy] : {std::pair{2 * x, 2 * y}, {2 * x + 1, 2 * y}, {2 * x, 2 * y + 1}, {2 * x + 1, 2 * y + 1}}) {
                const int b = (sy * 640 + sx) >> 16;
                if (b == bank) continue;
                bank = b;
                char line[64];
                std::snprintf(line, sizeof line, "int10 ax=4F05 bx=0000 cx=0000 dx=%04X -> ax=004F", b * step);
                moves.emplace_back(line);
            }
        }
    }
    return moves;
}

TEST_P(Dither2xBanks, FourScreenPixelsPerPicturePixelAndAWindowMoveAtEachChangeOfBank) {
    const FixedLayout image = Mixed();
    const RunResult run = RunDither("dither2x", image.Bytes(), GetParam().adapter);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const pc::Picture shot = OnlyShot(run);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    EXPECT_EQ(shot.pixels, Oracle(image, 2));
    std::vector<std::string> moves, dac;
    for (const std::string& line : run.trace) {
        if (line.rfind("int10 ax=4F05 ", 0) == 0) moves.push_back(line);
        if (line.rfind("out 3C", 0) == 0) dac.push_back(line);
    }
    EXPECT_EQ(moves, WindowMoves(GetParam().step));
    EXPECT_EQ(dac, (std::vector<std::string>{"out 3C8 00"}));
    ASSERT_GE(run.trace.size(), 2u);
    EXPECT_EQ(run.trace[1], "int10 ax=4F02 bx=0100 cx=0000 dx=0000 -> ax=004F");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[15][c], 255);
}

INSTANTIATE_TEST_SUITE_P(Adapters, Dither2xBanks,
                         ::testing::Values(BankCase{"svga", 1}, BankCase{"svga-gran16", 4}, BankCase{"svga-gran4", 16}),
                         [](const ::testing::TestParamInfo<BankCase>& case_info) {
                             std::string name = case_info.param.adapter;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

struct InputCase {
    const char* what;
    const char* program;
    std::vector<std::string> args;  // "@": a picture, "short": one cut short, "missing": none there
    const char* adapter;
    int exit_code;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.what; }

class DitherInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(DitherInput, EndsAsThePaletteToolsDo) {
    const InputCase& c = GetParam();
    const std::string dir = TempDir();
    std::vector<uint8_t> bytes = Mixed().Bytes();
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "@") args.push_back(WriteFile(dir, "p.bmp", bytes));
        if (a == "short") args.push_back(WriteFile(dir, "short.bmp", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30000)));
        if (a == "missing") args.push_back(dir + "/none.bmp");
        if (a[0] == '/') args.push_back(a);
    }
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.trace = true;
    options.adapter = c.adapter;
    const RunResult run = RunProgram(c.program, args, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == 1 || c.exit_code == 2) {
        EXPECT_TRUE(run.trace.empty()) << "the display is left in text mode";
        EXPECT_TRUE(run.Shots().empty());
    }
    if (c.exit_code == 3) {
        EXPECT_TRUE(run.Shots().empty());
        for (const std::string& line : run.trace) {
            EXPECT_EQ(line.rfind("int10 ", 0), 0u) << "nothing but the failed mode set: " << line;
            EXPECT_EQ(line.find("ax=4F02"), std::string::npos) << "no VBE mode set without its mode information";
        }
    }
    if (c.exit_code == 30) {
        // A read fault: the run-time error report, the display left in graphics.
        EXPECT_EQ(run.err.rfind("Runtime error 30 at ", 0), 0u) << run.err;
        EXPECT_TRUE(run.HasFinal());
    } else {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitherInput,
    ::testing::Values(InputCase{"dither8_without_an_argument", "dither8", {}, "", 1},
                      InputCase{"dither2x_with_two_arguments", "dither2x", {"@", "@"}, "", 1},
                      InputCase{"dither8_missing_file", "dither8", {"missing"}, "", 2},
                      InputCase{"dither2x_missing_file", "dither2x", {"missing"}, "", 2},
                      InputCase{"dither8_without_mode_13h", "dither8", {"@"}, "ega", 3},
                      InputCase{"dither2x_without_vbe", "dither2x", {"@"}, "vga", 3},
                      InputCase{"dither8_on_a_vga_without_vbe", "dither8", {"@"}, "vga", 0},
                      InputCase{"dither8_short_file", "dither8", {"short"}, "", 0},
                      InputCase{"dither2x_short_file", "dither2x", {"short"}, "", 0},
                      InputCase{"dither8_read_fault", "dither8", {"/proc/self/mem"}, "", 30},
                      InputCase{"dither2x_read_fault", "dither2x", {"/proc/self/mem"}, "", 30}),
    [](const ::testing::TestParamInfo<InputCase>& case_info) { return std::string(case_info.param.what); });

// The byte the reader hands out at position p of a file read block by block
// from its start: a short block overwrites only the front of the buffer, so
// past the end each byte is the one the last block to reach that place left.
uint8_t HeldByte(const std::vector<uint8_t>& file, size_t p) {
    for (;; p -= 8192) {
        if (p < file.size()) return file[p];
        if (p < 8192) return 0;  // a place no block reached
    }
}

TEST(Dither8, AShortFileIsDitheredFromTheBytesTheReaderStillHolds) {
    const FixedLayout image = Mixed();
    std::vector<uint8_t> bytes = image.Bytes();
    // A whole number of records into the eighth block: most of it is stale.
    bytes.resize(7 * 8192 + 10 * 128);
    const RunResult run = RunDither("dither8", bytes);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    FixedLayout seen = image;
    for (int i = 0; i < kFixedPixels; ++i)
        seen.At(i % 320, 199 - i / 320) = HeldByte(bytes, static_cast<size_t>(kFixedPixelOffset + i));
    EXPECT_NE(seen.pixels, image.pixels);
    EXPECT_EQ(OnlyShot(run).pixels, Oracle(seen, 1));
}

}  // namespace
}  // namespace vgalab_test
