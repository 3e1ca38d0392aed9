// bmp24 through its executable on hand-made 24-bit files and one from
// ImageMagick: where the stored pixels land on the 320 x 200 direct-colour
// screen (from the shot), the mode sets and window moves (from the trace),
// where the pixels start, and the files it draws nothing of.
#include <array>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/viewers/bmp_file.h"
#include "tests/viewers/viewer_run.h"

namespace vgalab_test {
namespace {

constexpr int kScreenW = 320, kScreenH = 200;
const std::string kSetMode10F = "int10 ax=4F02 bx=010F cx=0000 dx=0000 -> ax=004F";
const std::string kTextMode = "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003";

RunResult RunBmp24(const std::vector<uint8_t>& file, const std::string& adapter = "") {
    const std::string dir = TempDir();
    WriteFile(dir, "ICE2.BMP", file);
    return RunViewerIn("bmp24", dir, adapter);
}

// Stored rows of width x |height| 24-bit pixels, each row padded to 4 bytes;
// pixel (x, r) of stored row r is blue x + r, green 3r, red 255 - x.
std::vector<uint8_t> StoredRows(int width, int rows) {
    const int row_bytes = (3 * width + 3) / 4 * 4;
    std::vector<uint8_t> bytes(static_cast<size_t>(row_bytes) * static_cast<size_t>(rows), 0xEE);  // pad: EEh
    for (int r = 0; r < rows; ++r) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bytes[static_cast<size_t>(r * row_bytes + 3 * x)];
            p[0] = static_cast<uint8_t>(x + r);
            p[1] = static_cast<uint8_t>(3 * r);
            p[2] = static_cast<uint8_t>(255 - x);
        }
    }
    return bytes;
}

BmpFile Picture24(int width, int height) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bit_count = 24;
    f.pixels = StoredRows(width, height < 0 ? -height : height);
    return f;
}

// The screen the stored rows of StoredRows make at (left, top): RGB, 3 bytes a pixel.
std::vector<uint8_t> Expected(int width, int height, int left, int top) {
    std::vector<uint8_t> screen(static_cast<size_t>(kScreenW * kScreenH * 3), 0);
    const int rows = height < 0 ? -height : height;
    for (int r = 0; r < rows; ++r) {
        const int y = top + (height < 0 ? r : rows - 1 - r);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &screen[static_cast<size_t>(3 * (y * kScreenW + left + x))];
            p[0] = static_cast<uint8_t>(255 - x);
            p[1] = static_cast<uint8_t>(3 * r);
            p[2] = static_cast<uint8_t>(x + r);
        }
    }
    return screen;
}

pc::Picture OnlyShot(const RunResult& run) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> shots = run.Shots();
    EXPECT_EQ(shots.size(), 1u) << "the one key read";
    EXPECT_FALSE(run.HasFinal()) << "text mode at the end";
    if (!run.trace.empty()) {
        EXPECT_EQ(run.trace.back(), kTextMode);
    }
    if (shots.empty()) return {};
    pc::Picture shot = LoadShot(shots[0]);
    EXPECT_FALSE(shot.indexed);
    EXPECT_EQ(shot.width, kScreenW);
    EXPECT_EQ(shot.height, kScreenH);
    return shot;
}

TEST(Bmp24, PicturesLandCentredBottomRowFirstPadSkipped) {
    struct Case {
        int width, height;
        int left, top;
    };
    const Case cases[] = {
        {320, 200, 0, 0},     // the whole screen, the first stored row on row 199
        {100, 100, 110, 50},
        {5, 3, 157, 98},      // 15 bytes a row: one pad byte
        {7, -4, 156, 98},     // top-down: the first stored row on top
        {1, 1, 159, 99},
        {320, 1, 0, 99},
        {2, 200, 159, 0},
    };
    for (const Case& c : cases) {
        const RunResult run = RunBmp24(Picture24(c.width, c.height).Bytes());
        const pc::Picture shot = OnlyShot(run);
        EXPECT_EQ(shot.pixels, Expected(c.width, c.height, c.left, c.top)) << c.width << " x " << c.height;
        ASSERT_GE(run.trace.size(), 2u);
        EXPECT_EQ(run.trace[1], kSetMode10F);
    }
}

TEST(Bmp24, StoredBlueGreenRedBecomeRedGreenBlue) {
    BmpFile f;
    f.width = 1;
    f.height = 1;
    f.bit_count = 24;
    f.pixels = {0x10, 0x20, 0x30, 0};
    const pc::Picture shot = OnlyShot(RunBmp24(f.Bytes()));
    const size_t at = 3 * (99 * kScreenW + 159);
    ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(3 * kScreenW * kScreenH));
    EXPECT_EQ((std::array<uint8_t, 3>{shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]}),
              (std::array<uint8_t, 3>{0x30, 0x20, 0x10}));
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The file with its bfOffBits set to off_bits, nothing else moved.
std::vector<uint8_t> WithOffBits(std::vector<uint8_t> bytes, uint32_t off_bits) {
    PutLe32(bytes, 10, off_bits);
    return bytes;
}

// The file of a 40-byte info header laid out again with the 124-byte one that
// image tools write by default: the same fields, then 84 more bytes (the
// colour masks, the colour space, the rest filler), and the pixels from
// offset 138.
std::vector<uint8_t> WithInfoHeaderOf124Bytes(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 54);
    PutLe32(bytes, 14, 124);
    for (const uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
        bytes.resize(bytes.size() + 4);
        PutLe32(bytes, bytes.size() - 4, mask);
    }
    bytes.insert(bytes.end(), {'B', 'G', 'R', 's'});  // the colour space, "sRGB" little-endian
    for (size_t i = bytes.size(); i < 138; ++i) bytes.push_back(static_cast<uint8_t>(0x40 + i));
    EXPECT_EQ(bytes.size(), 138u);
    bytes.insert(bytes.end(), plain.begin() + 54, plain.end());
    PutLe32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    PutLe32(bytes, 10, 138);
    return bytes;
}

struct LayoutCase {
    const char* name;
    std::vector<uint8_t> (*lay_out)(const std::vector<uint8_t>& plain);  // from the 40-byte file
};

// ctest lists each case by its name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Bmp24Layout : public ::testing::TestWithParam<LayoutCase> {};

// Whatever lies before the pixels, or whatever a damaged bfOffBits says, the
// picture shows as its file with a 40-byte header shows it, and in the same
// mode set and window moves.
TEST_P(Bmp24Layout, ShowsAsTheSamePictureWithA40ByteHeader) {
    const BmpFile picture = Picture24(5, 3);  // 15 bytes a row, one pad byte
    const std::vector<uint8_t> plain = picture.Bytes();
    ASSERT_EQ(plain[10], 54);
    const std::vector<uint8_t> bytes = GetParam().lay_out(plain);
    const RunResult plain_run = RunBmp24(plain);
    const RunResult run = RunBmp24(bytes);
    EXPECT_EQ(OnlyShot(run).pixels, Expected(5, 3, 157, 98));
    EXPECT_EQ(run.trace, plain_run.trace);
}

std::vector<uint8_t> ColourTable(const std::vector<uint8_t>& plain, size_t table_bytes) {
    BmpFile f = Picture24(5, 3);
    f.between = std::vector<uint8_t>(table_bytes);
    for (size_t i = 0; i < table_bytes; ++i) f.between[i] = static_cast<uint8_t>(0x80 + i);
    std::vector<uint8_t> bytes = f.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(54 + table_bytes), bytes.end()),
              std::vector<uint8_t>(plain.begin() + 54, plain.end()));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bmp24Layout,
    ::testing::Values(
        // bfOffBits past the headers and inside the file: the pixels from there.
        LayoutCase{"InfoHeaderOf124BytesOffBits138", WithInfoHeaderOf124Bytes},
        LayoutCase{"ColourTableOf16Bytes", [](const std::vector<uint8_t>& plain) { return ColourTable(plain, 16); }},
        LayoutCase{"OffBitsInTheSecondBlock", [](const std::vector<uint8_t>& plain) { return ColourTable(plain, 9000); }},
        // Anywhere else: the pixels from 54, right after the headers.
        LayoutCase{"OffBits0", [](const std::vector<uint8_t>& plain) { return WithOffBits(plain, 0); }},
        LayoutCase{"OffBits53", [](const std::vector<uint8_t>& plain) { return WithOffBits(plain, 53); }},
        LayoutCase{"OffBitsTheFileSize",
                   [](const std::vector<uint8_t>& plain) {
                       return WithOffBits(plain, static_cast<uint32_t>(plain.size()));
                   }},
        LayoutCase{"OffBitsPastTheEnd",
                   [](const std::vector<uint8_t>& plain) {
                       return WithOffBits(plain, static_cast<uint32_t>(plain.size() + 8192));
                   }},
        LayoutCase{"OffBits2GiB", [](const std::vector<uint8_t>& plain) { return WithOffBits(plain, 0x80000000u); }},
        LayoutCase{"OffBitsFFFFFFFF", [](const std::vector<uint8_t>& plain) { return WithOffBits(plain, 0xFFFFFFFFu); }}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// The whole way a user meets it: the 24-bit sample converted by ImageMagick to
// its default BMP, a 124-byte info header with the pixels from offset 138.
TEST(Bmp24, ImageMagicksDefaultBmpShowsAsTheSampleItCameFrom) {
    const std::string sample = Sample("coffee-240x160-24bit.bmp");
    const std::string dir = TempDir();
    const std::string command = "convert '" + sample + "' '" + dir + "/ICE2.BMP' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> converted = ReadFile(dir + "/ICE2.BMP");
    ASSERT_GE(converted.size(), 138u);
    ASSERT_EQ((std::array<uint8_t, 4>{converted[10], converted[14], converted[28], converted[30]}),
              (std::array<uint8_t, 4>{138, 124, 24, 0}))
        << "bfOffBits, biSize, biBitCount, biCompression";
    const RunResult theirs = RunViewerIn("bmp24", dir);
    const RunResult ours = RunBmp24(ReadFile(sample));
    const pc::Picture shot = OnlyShot(theirs);
    EXPECT_EQ(shot.pixels, OnlyShot(ours).pixels);
    EXPECT_NE(shot.pixels, std::vector<uint8_t>(3 * kScreenW * kScreenH, 0));
}

TEST(Bmp24, FullScreenMovesTheWindowAcrossBothBankBoundaries) {
    const RunResult run = RunBmp24(Picture24(320, 200).Bytes(), "svga-gran4");
    OnlyShot(run);
    std::vector<std::string> moves;
    for (const std::string& l : run.trace) {
        if (l.rfind("int10 ax=4F05", 0) == 0) moves.push_back(l.substr(33, 4));
    }
    // Bottom row first: bank 2 first; the rows across 128 KB and 64 KB go
    // 1 to 2 and 0 to 1 inside a pixel (4 KB steps: 16 a bank).
    EXPECT_EQ(moves, (std::vector<std::string>{"0020", "0010", "0020", "0010", "0000", "0010", "0000"}));
}

TEST(Bmp24, FilesItDrawsNothingOf) {
    struct Case {
        const char* what;
        BmpFile file;
    };
    BmpFile eight_bit;
    eight_bit.width = 8;
    eight_bit.height = 2;
    eight_bit.palette = PatternPalette(256);
    eight_bit.pixels = std::vector<uint8_t>(16, 7);
    BmpFile too_wide = Picture24(321, 10);
    BmpFile too_tall = Picture24(10, 201);
    BmpFile no_width = Picture24(0, 10);
    const Case cases[] = {{"8-bit", eight_bit}, {"321 x 10", too_wide}, {"10 x 201", too_tall}, {"0 x 10", no_width}};
    for (const Case& c : cases) {
        const RunResult run = RunBmp24(c.file.Bytes());
        const pc::Picture shot = OnlyShot(run);
        EXPECT_EQ(shot.pixels, std::vector<uint8_t>(3 * kScreenW * kScreenH, 0)) << c.what;
        EXPECT_EQ(run.trace, (std::vector<std::string>{"int10 ax=4F01 bx=0000 cx=010F dx=0000 -> ax=004F",
                                                       kSetMode10F, kTextMode}))
            << c.what;
    }
}

TEST(Bmp24, BadSignatureEndsAtOnceInTextMode) {
    BmpFile f = Picture24(4, 4);
    f.signature[0] = 'M';
    f.signature[1] = 'B';
    const RunResult run = RunBmp24(f.Bytes());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.Shots().empty());
    EXPECT_TRUE(run.trace.empty());
}

TEST(Bmp24, WithoutMode10FNothingIsDrawnAndTheKeyEndsIt) {
    const RunResult run = RunBmp24(Picture24(10, 10).Bytes(), "vga");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.trace, (std::vector<std::string>{"int10 ax=4F01 bx=0000 cx=010F dx=0000 -> ax=4F01", kTextMode}));
}

TEST(Bmp24, AFileShorterThanItsPictureStillEndsNormally) {
    std::vector<uint8_t> bytes = Picture24(320, 200).Bytes();
    bytes.resize(54 + 1000);
    const RunResult run = RunBmp24(bytes);
    OnlyShot(run);
}

TEST(Bmp24, NoPictureFileIsTheOpensRuntimeError) {
    RunOptions options;
    options.keys = "Esc";
    options.trace = true;
    options.working_dir = TempDir();
    const RunResult run = RunProgram("bmp24", {}, options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err.rfind("Runtime error 2 at ", 0), 0u) << run.err;
    EXPECT_TRUE(run.trace.empty()) << "still in text mode";
}

}  // namespace
}  // namespace vgalab_test
