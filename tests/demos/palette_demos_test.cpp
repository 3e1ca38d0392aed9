// The mode 13h palette and pixel demos: palread's table, the colour columns,
// the seeded palettes, the single-entry change and the single-byte writes,
// through their executables (trace, shots, standard output) and in-process.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "demos/bios_mode.h"
#include "demos/mode13.h"
#include "platform/machine.h"
#include "platform/devices/scanout.h"
#include "tests/support/machine.h"
#include "tests/demos/demo_runs.h"
#include "tests/support/run.h"
#include "tests/support/seeded_random.h"

namespace vgalab_test {
namespace {

using Rgb = std::array<uint8_t, 3>;

// Widens a 6-bit DAC value by repeating its two top bits at the bottom, so that the range ends at
// full white: 63 gives 252 | 3 = 255, 42 gives 168 | 2 = 170, and 0 stays 0.
uint8_t To8(uint8_t v6) { return static_cast<uint8_t>((v6 << 2) | (v6 >> 4)); }

// The mode 3 palette's first 64 entries are the rgbRGB colours: a primary bit
// gives 42, a secondary one 21.
Rgb TextPaletteEntry(int i) {
    // Bits 2, 1 and 0 are the primaries of red, green and blue, bits 5, 4 and 3 their secondaries.
    // Entry 20 has bits 4 and 2 set, so it is red 42, green 21, blue 0; with both bits a component
    // reaches 63.
    const auto level = [i](int primary, int secondary) {
        return static_cast<uint8_t>(42 * ((i >> primary) & 1) + 21 * ((i >> secondary) & 1));
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

// Column x holds the value x in all 200 rows; the 64 columns from 256 on stay 0, as a byte has no
// more values to show.
std::vector<uint8_t> ColourColumns() {
    std::vector<uint8_t> screen(64000, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 256; ++x) screen[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(x);
    return screen;
}

std::vector<Rgb> PaletteOf(const pc::Picture& shot) {
    std::vector<Rgb> palette;
    for (const auto& entry : shot.palette) palette.push_back({entry[0], entry[1], entry[2]});
    return palette;
}

// The shots at each key read, with the exit code and the mode sets checked.
std::vector<pc::Picture> ShownFrames(const RunResult& run, size_t key_reads) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.HasFinal()) << "the program ends in text mode";
    std::vector<pc::Picture> shots;
    for (const std::string& path : run.Shots()) shots.push_back(LoadShot(path));
    // An EXPECT lets the test go on after a wrong count, so callers assert the size again before
    // they index the shots.
    EXPECT_EQ(shots.size(), key_reads);
    // front() and back() need at least one line, so the mode sets are compared only when a trace
    // was recorded.
    if (!run.trace.empty()) {
        EXPECT_EQ(run.trace.front(), "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013");
        EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
    }
    return shots;
}

// ---- palread ----------------------------------------------------------------------

TEST(Palread, PrintsTheHeaderAndDacEntries0To15OfTheTextPalette) {
    const RunResult run = RunDemo("palread", "Esc");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string want = "R, G, B\n";
    for (int i = 0; i < 16; ++i) {
        const Rgb c = TextPaletteEntry(i);
        want += std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "\n";
    }
    EXPECT_EQ(run.out, want);
    // Written out as a literal, so that one line of the output is checked without the help of
    // TextPaletteEntry.
    EXPECT_NE(run.out.find("\n0, 0, 42\n"), std::string::npos) << "entry 1";
    EXPECT_EQ(run.trace, std::vector<std::string>{"out 3C7 00"}) << "no mode set, only the read index";
    EXPECT_TRUE(run.Shots().empty()) << "text mode throughout";
}

// The three components run over 0 to 15, 20 to 35 and 48 to 63, separate ranges within six bits,
// so a value read back out of order cannot match.
TEST(Palread, ReadsThreeComponentsAnEntryFromTheReadIndexOn) {
    // In-process: the DAC state machine as palread drives it, on a palette of our own.
    TestMachine m;
    pc::PortOut(0x3C8, 0);
    for (int i = 0; i < 16; ++i) {
        pc::PortOut(0x3C9, static_cast<uint8_t>(i));
        pc::PortOut(0x3C9, static_cast<uint8_t>(i + 20));
        pc::PortOut(0x3C9, static_cast<uint8_t>(63 - i));
    }
    // Reading starts from the index written here. The loop writes no further one, because the DAC
    // moves to the next entry after every third component.
    pc::PortOut(0x3C7, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pc::PortIn(0x3C9), i);
        EXPECT_EQ(pc::PortIn(0x3C9), i + 20);
        EXPECT_EQ(pc::PortIn(0x3C9), 63 - i);
    }
}

// ---- The colour columns and the palette changes -----------------------------------

TEST(Colbars, ShowsTheColumnsInTheModesOwnPalette) {
    const RunResult run = RunDemo("colbars", "Esc");
    const std::vector<pc::Picture> shots = ShownFrames(run, 1);
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_EQ(shots[0].width, 320);
    ASSERT_EQ(shots[0].height, 200);
    EXPECT_EQ(shots[0].pixels, ColourColumns());
    // 199 * 320 + 255 = 63935.
    EXPECT_EQ(shots[0].pixels[63935], 255) << "(255, 199), the last pixel written";
    EXPECT_EQ(shots[0].pixels[256], 0) << "(256, 0) is never written";
    EXPECT_EQ(PaletteOf(shots[0])[1], (Rgb{0, 0, To8(42)}));
    EXPECT_EQ(PaletteOf(shots[0])[15], (Rgb{255, 255, 255}));
    EXPECT_EQ(run.trace.size(), 2u) << "the two mode sets and no port";
}

TEST(Palgreen, EveryEntryBecomesTheSeededGreenWithRedAndBlue0) {
    const uint64_t seed = 3;
    const RunResult run = RunDemo("palgreen", "x Esc", seed);
    const std::vector<pc::Picture> shots = ShownFrames(run, 2);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].pixels, ColourColumns());
    EXPECT_EQ(shots[1].pixels, ColourColumns());
    // A second generator with the seed given to the program repeats its draws. They agree only if
    // the program draws once for each entry, from 0 to 255, and for nothing else before that.
    SeededRandom random(seed);
    const std::vector<Rgb> after = PaletteOf(shots[1]);
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = static_cast<uint8_t>(random.Next(64));
        ASSERT_EQ(after[static_cast<size_t>(i)], (Rgb{0, To8(g), 0})) << "entry " << i;
    }
    // The trace shows what was written to the ports, in six bits, apart from how the shot widens
    // it. A single load means that the entries came as one run and not in several passes.
    const DacWrites dac = DacFromTrace(run.trace);
    ASSERT_EQ(dac.loads.size(), 1u);
    ASSERT_EQ(dac.loads[0].size(), 256u) << "entry 0 is included";
    for (const auto& [index, rgb] : dac.loads[0]) {
        EXPECT_EQ(rgb[0], 0) << index;
        EXPECT_EQ(rgb[2], 0) << index;
    }
}

TEST(Palrand, EveryComponentIsTheNextSeededDrawInRedGreenBlueOrder) {
    const uint64_t seed = 11;
    const RunResult run = RunDemo("palrand", "x Esc", seed);
    const std::vector<pc::Picture> shots = ShownFrames(run, 2);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].pixels, ColourColumns());
    SeededRandom random(seed);
    const DacWrites dac = DacFromTrace(run.trace);
    ASSERT_EQ(dac.loads.size(), 1u);
    ASSERT_EQ(dac.loads[0].size(), 256u);
    for (int i = 0; i < 256; ++i) {
        Rgb want{};
        // Three draws for each entry, in the order the ports take them. A program that drew blue
        // first would use the same numbers but fail at entry 0 unless its draws happened to be
        // equal.
        for (auto& c : want) c = static_cast<uint8_t>(random.Next(64));
        ASSERT_EQ(dac.loads[0].at(i), want) << "entry " << i;
        for (int c = 0; c < 3; ++c) ASSERT_LE(dac.loads[0].at(i)[static_cast<size_t>(c)], 63);
        // The same colour checked at both ends: six bits in the trace above, eight bits in the
        // picture here.
        ASSERT_EQ(PaletteOf(shots[1])[static_cast<size_t>(i)], (Rgb{To8(want[0]), To8(want[1]), To8(want[2])}));
    }
    // The same seed, the same palette; another seed, another one.
    EXPECT_EQ(PaletteOf(LoadShot(RunDemo("palrand", "x Esc", seed).Shots().at(1))), PaletteOf(shots[1]));
    EXPECT_NE(PaletteOf(LoadShot(RunDemo("palrand", "x Esc", seed + 1).Shots().at(1))), PaletteOf(shots[1]));
}

TEST(Col15off, ChangesEntry15AndNoPixel) {
    const RunResult run = RunDemo("col15off", "x Esc");
    const std::vector<pc::Picture> shots = ShownFrames(run, 2);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].pixels, ColourColumns());
    // The picture in memory stays as it was; what changes on the screen comes from the DAC alone.
    EXPECT_EQ(shots[1].pixels, shots[0].pixels);
    std::vector<Rgb> want = PaletteOf(shots[0]);
    EXPECT_EQ(want[15], (Rgb{255, 255, 255}));
    // The expected palette is the first shot's own with one entry replaced, so a change to any of
    // the other 255 fails the comparison too.
    want[15] = {0, 0, 0};
    EXPECT_EQ(PaletteOf(shots[1]), want);
    // Leaves out the first and last lines, the two mode sets, so that only the port writes remain:
    // the index once, then red, green and blue.
    const std::vector<std::string> ports(run.trace.begin() + 1, run.trace.end() - 1);
    EXPECT_EQ(ports, (std::vector<std::string>{"out 3C8 0F", "out 3C9 00", "out 3C9 00", "out 3C9 00"}));
}

// ---- Single pixels and rows -------------------------------------------------------

TEST(PixelDemos, WriteExactlyTheirBytes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> bytes;  // offset, value
    };
    // The ramp 0 to 255 stands at the start of row 0 and again 320 bytes on, at the start of row
    // 1.
    std::vector<std::pair<int, uint8_t>> rows;
    for (int i = 0; i < 256; ++i) {
        rows.push_back({i, static_cast<uint8_t>(i)});
        rows.push_back({320 + i, static_cast<uint8_t>(i)});
    }
    // 32160 is 100 * 320 + 160, the pixel (160, 100), and 15 is its colour.
    const Case cases[] = {{"pix13h", {{32160, 15}}}, {"onepixel", {{32160, 15}}}, {"tworows", rows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunDemo(c.name, "Esc");
        const std::vector<pc::Picture> shots = ShownFrames(run, 1);
        ASSERT_EQ(shots.size(), 1u);
        // Every other byte of the 64000 is expected to be 0, so a stray write anywhere on the
        // screen fails as well.
        std::vector<uint8_t> want(64000, 0);
        for (const auto& [offset, value] : c.bytes) want[static_cast<size_t>(offset)] = value;
        EXPECT_EQ(shots[0].pixels, want);
        EXPECT_EQ(run.trace.size(), 2u) << "the two mode sets and no port";
    }
}

TEST(PutPixel13, OffsetIsFormedIn32BitsAndUsedAsItsLow16) {
    struct Case {
        int16_t x, y;
        uint16_t offset;
    };
    // The offset is 320 * y + x. For (0, 205) that is 65600, whose low 16 bits are 64, and for
    // (-1, 0) it is -1, whose low 16 bits are 0xFFFF; neither is clipped.
    const Case cases[] = {
        {160, 100, 32160}, {0, 0, 0}, {319, 199, 63999},
        {0, 205, 65600 - 65536},  // past the window: its low 16 bits
        {-1, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        // A new machine for each case, so that the count below does not see the pixel of the case
        // before.
        TestMachine m;
        SetModeByInterrupt(0x0013);
        PutPixel13(c.x, c.y, 15);
        EXPECT_EQ(pc::Peek(0xA000, c.offset), 15) << c.x << ", " << c.y;
        int written = 0;
        // Looks through the whole 64 KB segment, also past the 64000 bytes on screen, where a
        // wrapped offset such as 0xFFFF lands. The counter has 32 bits because a 16-bit one could
        // never reach 0x10000.
        for (uint32_t o = 0; o < 0x10000; ++o) written += pc::Peek(0xA000, static_cast<uint16_t>(o)) != 0;
        EXPECT_EQ(written, 1) << c.x << ", " << c.y;
    }
}

// ---- Every program: its key reads, then exit code 0 --------------------------------

TEST(DemoPrograms, EndWithCode0AfterTheirKeysAndAsCtrlBreakWithoutThem) {
    struct Case {
        const char* name;
        int key_reads;
    };
    // The number is how many keys each program waits for: 2 for those that show a picture, change
    // the palette at the first key and end at the second.
    const Case cases[] = {{"modexbar", 1}, {"modexramp", 1}, {"modexfill", 1}, {"dblscan", 1},
                          {"palread", 1},  {"palgreen", 2},  {"palrand", 2},   {"col15off", 2},
                          {"colbars", 1},  {"pix13h", 1},    {"tworows", 1},   {"onepixel", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        // Exactly one key for each read, so the run ends with code 0 only if the program asks for
        // no more than that.
        options.keys = c.key_reads == 1 ? "Space" : "a Space";
        options.seed = 1;
        const RunResult run = RunProgram(c.name, {}, options);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // One key short: the script's end reads as Ctrl-Break.
        options.keys = c.key_reads == 1 ? "" : "a";
        EXPECT_EQ(RunProgram(c.name, {}, options).exit_code, 255);
    }
}

}  // namespace
}  // namespace vgalab_test
