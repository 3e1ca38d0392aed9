// The VBE and chipset mode demos through their executables: the pictures they
// leave (from the shots), the window moves and port writes (from the trace),
// and the error path where the adapter lacks the mode.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {
namespace {

// Runs each demo with a scripted key and judges it from outside, by its exit code, its output, the
// shot and the trace. RunOnAdapter starts the run, OnlyShot checks the common ending and loads the
// picture, and Lines picks the window calls out of the trace for comparison with WindowMoves.
// Picture and trace prove different things: the picture that the bytes landed in the right place,
// the trace that the bank changed no more often than needed. Tests that go through several
// adapters expect the same picture from each, with the window positions scaled to the adapter's
// granularity.
RunResult RunOnAdapter(const std::string& name, const std::string& adapter = "", const std::string& keys = "Esc") {
    RunOptions options;
    options.keys = keys;
    options.shots = true;
    options.trace = true;
    options.adapter = adapter;
    return RunProgram(name, {}, options);
}

std::vector<std::string> Lines(const std::vector<std::string>& trace, const std::string& prefix) {
    std::vector<std::string> out;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(out),
                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return out;
}

// The trace lines of moves of window A to positions in granularity units.
std::vector<std::string> WindowMoves(std::initializer_list<unsigned> positions) {
    std::vector<std::string> out;
    for (unsigned p : positions) {
        char line[80];
        // dx is printed in hex, so position 16 gives dx=0010. The ax=004F after the arrow is the
        // VBE success status, so a move that the adapter refused would not match.
        std::snprintf(line, sizeof line, "int10 ax=4F05 bx=0000 cx=0000 dx=%04X -> ax=004F", p);
        out.push_back(line);
    }
    return out;
}

// One key, then text mode: the picture is the one shot taken at the key read.
pc::Picture OnlyShot(const RunResult& run) {
    // The checks here are EXPECT because gtest's ASSERT macros need a function that returns void.
    // A run without a shot is therefore guarded by hand and gives back an empty picture, which the
    // callers' ASSERT on the width then stops at.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.HasFinal()) << "text mode at the end";
    const std::vector<std::string> shots = run.Shots();
    EXPECT_EQ(shots.size(), 1u);
    if (shots.empty()) return {};
    EXPECT_FALSE(run.trace.empty());
    if (!run.trace.empty()) {
        EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
    }
    return LoadShot(shots[0]);
}

std::array<uint8_t, 3> RgbAt(const pc::Picture& p, int x, int y) {
    // i counts pixels, not bytes. An indexed picture holds one byte per pixel, looked up in the
    // palette; otherwise each pixel takes three bytes in the order red, green, blue, hence the 3 *
    // i. Neither x nor y is checked against the picture's size.
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
    if (p.indexed) {
        const uint8_t* c = p.palette[p.pixels[i]];
        return {c[0], c[1], c[2]};
    }
    return {p.pixels[3 * i], p.pixels[3 * i + 1], p.pixels[3 * i + 2]};
}

std::array<uint8_t, 3> Grey(uint8_t v) { return {v, v, v}; }
// A 5-bit level as the monitor shows it.
uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// Every pixel of a 320 x 200 shot against want(x, y); stops at the first that differs.
template <typename Want>
void ExpectEveryRgb(const pc::Picture& shot, Want want, const std::string& label = "") {
    // The ASSERT below leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(RgbAt(shot, x, y), want(x, y)) << label << " at (" << x << ", " << y << ")";
        }
    }
}

// Black but for one white pixel in the middle, at (160, 100).
std::array<uint8_t, 3> MiddlePixelWhite(int x, int y) { return Grey(x == 160 && y == 100 ? 255 : 0); }

// Window positions count in granularity units, so the same bank has a different number on each
// adapter: with 16 KB units a 64 KB bank is 4 positions on, with 4 KB units 16. Bank n is expected
// at n * step.
struct Granularity {
    const char* adapter;
    unsigned step;  // window positions per 64 KB bank
};
const Granularity kGranularities[] = {{"svga", 1}, {"svga-gran16", 4}, {"svga-gran4", 16}};

TEST(Tcgrad, GreyRampOfFivePixelStepsInEveryRow) {
    struct Case {
        const char* adapter;
        std::vector<std::string> moves;  // 24 bits: 192000 bytes; 32 bits: 256000
    };
    // 192000 bytes reach into bank 2 and 256000 into bank 3, which gives two and three moves. At
    // 24 bits the bank edge falls inside a pixel: byte 65535 is the first byte of pixel 21845 (x
    // 85 of row 68) and its other two bytes are in bank 1. A bank chosen once per pixel would
    // spoil the grey there.
    const Case cases[] = {{"svga", WindowMoves({1, 2})},
                          {"svga-gran4", WindowMoves({16, 32})},
                          {"svga-32bpp", WindowMoves({1, 2, 3})}};
    for (const Case& c : cases) {
        const RunResult run = RunOnAdapter("tcgrad", c.adapter);
        const pc::Picture shot = OnlyShot(run);
        ASSERT_FALSE(shot.indexed) << c.adapter;
        ASSERT_EQ(shot.width, 320) << c.adapter;
        ASSERT_EQ(shot.height, 200) << c.adapter;
        // Every row alike: the value at x = 5c + k is 4c + k mod 256.
        const auto ramp = [](int x, int) { return Grey(static_cast<uint8_t>(4 * (x / 5) + x % 5)); };
        ASSERT_NO_FATAL_FAILURE(ExpectEveryRgb(shot, ramp, c.adapter));
        // Neighbouring steps overlap by one level: x = 4 gives 0 + 4 and x = 5 gives 4 + 0. At the
        // right edge x = 319 gives 252 + 4 = 256, which wraps to black in a byte.
        EXPECT_EQ(RgbAt(shot, 4, 7), Grey(4));
        EXPECT_EQ(RgbAt(shot, 5, 7), Grey(4));
        EXPECT_EQ(RgbAt(shot, 315, 7), Grey(252));
        EXPECT_EQ(RgbAt(shot, 318, 7), Grey(255));
        EXPECT_EQ(RgbAt(shot, 319, 7), Grey(0));
        EXPECT_EQ(Lines(run.trace, "int10 ax=4F05"), c.moves) << c.adapter;
        EXPECT_EQ(run.trace.front(), "int10 ax=4F01 bx=0000 cx=010F dx=0000 -> ax=004F");
    }
}

TEST(Tcpixel, OneWhitePixelInBankOne) {
    // Pixel 100 * 320 + 160 = 32160 starts at byte 96480 with 3 bytes per pixel, or 128640 with 4.
    // Both lie between 65536 and 131071, so a single move to bank 1 is due.
    for (const Granularity& g : kGranularities) {
        const RunResult run = RunOnAdapter("tcpixel", g.adapter);
        const pc::Picture shot = OnlyShot(run);
        ASSERT_EQ(shot.width, 320);
        ASSERT_NO_FATAL_FAILURE(ExpectEveryRgb(shot, MiddlePixelWhite, g.adapter));
        EXPECT_EQ(Lines(run.trace, "int10 ax=4F05"), WindowMoves({g.step})) << g.adapter;
    }
}

TEST(Hcgrad, ThirtyTwoGreyStepsAndOneBankChange) {
    for (const Granularity& g : kGranularities) {
        const RunResult run = RunOnAdapter("hcgrad", g.adapter);
        const pc::Picture shot = OnlyShot(run);
        ASSERT_FALSE(shot.indexed);
        ASSERT_EQ(shot.width, 320);
        ASSERT_EQ(shot.height, 200);
        // Each grey level is 10 pixels wide, so x / 10 runs from 0 to 31, the full 5-bit range.
        // Widen5 copies the top bits into the low ones, so 31 becomes 248 + 7 = 255 and 1 becomes
        // 8.
        const auto steps = [](int x, int) { return Grey(Widen5(static_cast<unsigned>(x / 10))); };
        ASSERT_NO_FATAL_FAILURE(ExpectEveryRgb(shot, steps, g.adapter));
        EXPECT_EQ(RgbAt(shot, 9, 0), Grey(0));
        EXPECT_EQ(RgbAt(shot, 10, 0), Grey(8));      // 0421h
        EXPECT_EQ(RgbAt(shot, 319, 199), Grey(255));  // 7FFFh, the last word: F3FEh of bank 1
        EXPECT_EQ(Lines(run.trace, "int10 ax=4F05"), WindowMoves({g.step})) << g.adapter;
        EXPECT_EQ(run.trace.front(), "int10 ax=4F01 bx=0000 cx=010D dx=0000 -> ax=004F");
    }
}

TEST(Hcpixel, OneWhiteWordInBankZero) {
    const RunResult run = RunOnAdapter("hcpixel");
    const pc::Picture shot = OnlyShot(run);
    ASSERT_EQ(shot.width, 320);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryRgb(shot, MiddlePixelWhite));
    // The pixel's word is at 32160 * 2 = 64320, below 65536, so the window can stay where the mode
    // set left it.
    EXPECT_TRUE(Lines(run.trace, "int10 ax=4F05").empty());
}

// entry32 is the colour written to palette entry 32, in the DAC's 6-bit units (0 to 63). It is
// what tells the two demos apart, as their pixel values are the same.
struct BandDemo {
    const char* name;
    std::array<uint8_t, 3> entry32;
};

// gtest finds this by argument lookup, so it must stay in BandDemo's namespace; without it a
// failing parameter is printed as raw bytes.
void PrintTo(const BandDemo& d, std::ostream* os) { *os << d.name; }

class BandDemos : public ::testing::TestWithParam<BandDemo> {};

TEST_P(BandDemos, SixtyFourBandsAndFourBankChanges) {
    for (const Granularity& g : kGranularities) {
        const RunResult run = RunOnAdapter(GetParam().name, g.adapter);
        const pc::Picture shot = OnlyShot(run);
        ASSERT_TRUE(shot.indexed);
        ASSERT_EQ(shot.width, 640);
        ASSERT_EQ(shot.height, 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                ASSERT_EQ(shot.pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)], x / 10)
                    << GetParam().name << " at (" << x << ", " << y << ")";
            }
        }
        // Banks 1 to 4 start at pixel 256 of row 102, 512 of 204, 128 of 307
        // and 384 of 409, and the last byte is AFFFh of bank 4: with the bank
        // advanced anywhere else the bands above would not line up.
        EXPECT_EQ(Lines(run.trace, "int10 ax=4F05"),
                  WindowMoves({g.step, 2 * g.step, 3 * g.step, 4 * g.step}))
            << g.adapter;

        // The palette is checked from the port writes, because the pixels compared above are
        // indices and would match under any colours.
        const DacWrites dac = DacFromTrace(run.trace);
        ASSERT_EQ(dac.loads.size(), 1u);
        ASSERT_EQ(dac.loads[0].size(), 64u) << "entries 64 to 255 are left as they are";
        EXPECT_EQ(dac.loads[0].at(32), GetParam().entry32);
    }
}

INSTANTIATE_TEST_SUITE_P(Demos, BandDemos,
                         ::testing::Values(BandDemo{"vgagrad", {32, 0, 31}}, BandDemo{"grayramp", {32, 32, 32}}),
                         [](const ::testing::TestParamInfo<BandDemo>& p) { return std::string(p.param.name); });

TEST(Vgagrad, PaletteRunsFromBlueToRed) {
    const DacWrites dac = DacFromTrace(RunOnAdapter("vgagrad").trace);
    ASSERT_EQ(dac.loads.size(), 1u);
    for (uint8_t i = 0; i < 64; ++i) {
        // Red rises as blue falls, so the two add up to 63 in every entry; entry 32 is {32, 0,
        // 31}, the value BandDemos expects for vgagrad.
        EXPECT_EQ(dac.loads[0].at(i), (std::array<uint8_t, 3>{i, 0, static_cast<uint8_t>(63 - i)})) << int{i};
    }
}

TEST(Svgapix, OnePixelOfColour15AfterOneWindowMove) {
    for (const Granularity& g : kGranularities) {
        const RunResult run = RunOnAdapter("svgapix", g.adapter);
        const pc::Picture shot = OnlyShot(run);
        ASSERT_TRUE(shot.indexed);
        ASSERT_EQ(shot.width, 640);
        ASSERT_EQ(shot.height, 480);
        // 153920 lies in bank 2, at offset 22848. The expected trace goes there in one move,
        // without a stop at bank 1.
        const size_t at = 240 * 640 + 320;
        for (size_t i = 0; i < shot.pixels.size(); ++i) ASSERT_EQ(shot.pixels[i], i == at ? 15 : 0) << i;
        EXPECT_EQ(RgbAt(shot, 320, 240), Grey(255));
        EXPECT_EQ(Lines(run.trace, "int10 ax=4F05"), WindowMoves({2 * g.step})) << g.adapter;
    }
}

TEST(Bankpix, WritesBankTwoOnceThenItsPixel) {
    const RunResult run = RunOnAdapter("bankpix");
    const pc::Picture shot = OnlyShot(run);
    ASSERT_TRUE(shot.indexed);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const size_t at = 153920;  // 240 x 640 + 320
    for (size_t i = 0; i < shot.pixels.size(); ++i) ASSERT_EQ(shot.pixels[i], i == at ? 15 : 0) << i;
    // The whole trace is compared, so a second bank write or any VBE call would fail. The bank
    // number goes straight to port 3D8h, which is why no granularity comes into it.
    EXPECT_EQ(run.trace, (std::vector<std::string>{"int10 ax=005D bx=0000 cx=0000 dx=0000 -> ax=005D", "out 3D8 02",
                                                   "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003"}));
}

TEST(ModeDemos, AnExtendedKeyEndsTheWaitAtItsFirstCode) {
    // F1 arrives as two codes, a zero and then a scan code. The program must stop at the first, so
    // a second read, with its second shot, would show in the count.
    for (const char* name : {"tcpixel", "bankpix"}) {
        const RunResult run = RunOnAdapter(name, "", "F1");
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
        EXPECT_EQ(run.Shots().size(), 1u) << name << ": one key read";
        ASSERT_FALSE(run.trace.empty());
        EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
    }
}

TEST(ModeDemos, WithoutTheModeTheySayVideoModeErrorAndEndAtOnce) {
    struct Case {
        const char* name;
        const char* adapter;
        const char* mode_set;  // the one BIOS call made
    };
    // An ax that comes back as 4F01 instead of 004F marks the VBE call as not supported. For
    // bankpix the returned ax says nothing, since a successful set also gives 005D; there the
    // message and the missing port write show the failure.
    const Case cases[] = {
        {"tcgrad", "vga", "int10 ax=4F01 bx=0000 cx=010F dx=0000 -> ax=4F01"},
        {"tcpixel", "vga", "int10 ax=4F01 bx=0000 cx=010F dx=0000 -> ax=4F01"},
        {"hcgrad", "vga", "int10 ax=4F01 bx=0000 cx=010D dx=0000 -> ax=4F01"},
        {"hcpixel", "ega", "int10 ax=4F01 bx=0000 cx=010D dx=0000 -> ax=4F01"},
        {"vgagrad", "vga", "int10 ax=4F01 bx=0000 cx=0101 dx=0000 -> ax=4F01"},
        {"grayramp", "vga", "int10 ax=4F01 bx=0000 cx=0101 dx=0000 -> ax=4F01"},
        {"svgapix", "ega", "int10 ax=4F01 bx=0000 cx=0101 dx=0000 -> ax=4F01"},
        {"bankpix", "vga", "int10 ax=005D bx=0000 cx=0000 dx=0000 -> ax=005D"},
        {"bankpix", "ega", "int10 ax=005D bx=0000 cx=0000 dx=0000 -> ax=005D"},
    };
    for (const Case& c : cases) {
        // An empty key script: a key read would end the run with 255.
        const RunResult run = RunOnAdapter(c.name, c.adapter, "");
        EXPECT_EQ(run.exit_code, 0) << c.name << " on " << c.adapter << ": " << run.err;
        EXPECT_EQ(run.out, "video mode error\n") << c.name << " on " << c.adapter;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_TRUE(run.Shots().empty()) << c.name << ": no key read, nothing shown";
        // A trace of exactly one line also proves that no text mode set follows: the display never
        // left text mode.
        EXPECT_EQ(run.trace, std::vector<std::string>{c.mode_set}) << c.name << " on " << c.adapter;
    }
}

}  // namespace
}  // namespace vgalab_test
