// The video unit against the emulated BIOS: mode sets, bank arithmetic, pixels.
#include "video/video.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/machine.h"

namespace {

using vgalab_test::Memory;
using vgalab_test::TestMachine;

// rfind from position 0 matches only at the start of a line. A short prefix such as "int10 ax=4F"
// covers every VBE call, a longer one a single function.
size_t CountCalls(const std::vector<std::string>& trace, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(trace.begin(), trace.end(),
                                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST(Video, Mode13hSetsTheBiosFieldsAndPixelsNeedNoWindowCall) {
    TestMachine m("svga", true);
    ASSERT_TRUE(SetVideoMode(0x13));
    EXPECT_EQ(ModeInfoBlock.BytesPerScanLine, 320);
    EXPECT_EQ(ModeInfoBlock.XResolution, 320);
    EXPECT_EQ(ModeInfoBlock.YResolution, 200);
    // The last pixel is at 199 * 320 + 319 = 63999, still inside the first 64 KB, so bank 0 serves
    // the whole screen.
    PutPixel(319, 199, 77);
    EXPECT_EQ(pc::Peek(VideoSegment, 63999), 77);
    EXPECT_EQ(CountCalls(m.Trace(), "int10 ax=4F05"), 0u);
}

TEST(Video, Bit7KeepsMemoryAndTakesTheBiosPath) {
    TestMachine m("svga", true);
    ASSERT_TRUE(SetVideoMode(0x13));
    PutPixel(10, 10, 5);
    // 93h is mode 13h with bit 7 set, which asks the BIOS not to clear video memory. The pixel
    // survives this set and is gone after the plain 13h that follows.
    ASSERT_TRUE(SetVideoMode(0x93));
    EXPECT_EQ(pc::Peek(VideoSegment, 10 * 320 + 10), 5);
    ASSERT_TRUE(SetVideoMode(0x13));
    EXPECT_EQ(pc::Peek(VideoSegment, 10 * 320 + 10), 0);
    const auto trace = m.Trace();
    EXPECT_EQ(trace[1], "int10 ax=0093 bx=0000 cx=0000 dx=0000 -> ax=0093");
    // No VBE call at all: bit 7 must not send the mode number down the 4F02h path.
    EXPECT_EQ(CountCalls(trace, "int10 ax=4F"), 0u);
}

TEST(Video, Mode13hFailsOnAnAdapterWithoutIt) {
    TestMachine m("ega");
    EXPECT_FALSE(SetVideoMode(0x13));
    // Text mode must still be settable after the refused mode.
    EXPECT_TRUE(SetVideoMode(0x03));
}

struct BankCase {
    const char* profile;
    uint16_t granularity_kb;
    // The position in DX is counted in granularity units, so bank 1 is 64 / granularity_kb: 1, 4
    // or 16 (10h).
    const char* expected_window_call;
};

// GoogleTest finds this by argument-dependent lookup and shows the profile instead of the raw
// bytes of the struct.
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.profile; }

class VideoBanks : public ::testing::TestWithParam<BankCase> {};

TEST_P(VideoBanks, PixelInBankOneMovesTheWindowByTheStep) {
    const BankCase& c = GetParam();
    TestMachine m(c.profile, true);
    ASSERT_TRUE(SetVideoMode(0x101));
    EXPECT_EQ(ModeInfoBlock.WinGranularity, c.granularity_kb);
    EXPECT_EQ(ModeInfoBlock.WinSize, 64);
    EXPECT_EQ(ModeInfoBlock.BytesPerScanLine, 640);
    EXPECT_EQ(ModeInfoBlock.XResolution, 640);
    EXPECT_EQ(ModeInfoBlock.YResolution, 480);
    // 103 * 640 = 65920, and 65920 - 65536 = 384. The second pixel lies in the same bank, so the
    // two together must make just one window call.
    PutPixel(0, 103, 9);  // offset 65920: bank 1, window offset 384
    PutPixel(1, 103, 10);
    EXPECT_EQ(CurrentBank, 1);
    EXPECT_EQ(pc::Peek(VideoSegment, 384), 9);
    EXPECT_EQ(m.adapter().Memory()[65920], 9);
    EXPECT_EQ(m.adapter().Memory()[65921], 10);
    const auto trace = m.Trace();
    EXPECT_EQ(CountCalls(trace, "int10 ax=4F05"), 1u);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), c.expected_window_call), 1);
    // Back to text: the bank resets, the VBE fields stay but for the three BIOS ones.
    ASSERT_TRUE(SetVideoMode(0x03));
    EXPECT_EQ(CurrentBank, 0);
    EXPECT_EQ(ModeInfoBlock.WinGranularity, c.granularity_kb);
    // The pitch drops from 640 to 320 even though mode 03h is a text mode, while the granularity
    // keeps its VBE value.
    EXPECT_EQ(ModeInfoBlock.BytesPerScanLine, 320);
}

INSTANTIATE_TEST_SUITE_P(
    Granularity, VideoBanks,
    ::testing::Values(BankCase{"svga", 64, "int10 ax=4F05 bx=0000 cx=0000 dx=0001 -> ax=004F"},
                      BankCase{"svga-gran16", 16, "int10 ax=4F05 bx=0000 cx=0000 dx=0004 -> ax=004F"},
                      BankCase{"svga-gran4", 4, "int10 ax=4F05 bx=0000 cx=0000 dx=0010 -> ax=004F"}),
    [](const ::testing::TestParamInfo<BankCase>& p) {
        // Test names may not contain the '-' of the profile names, so the granularity serves as
        // the name.
        return std::string("kb") + std::to_string(p.param.granularity_kb);
    });

TEST(Video, AModeWithoutInformationIsNotSet) {
    TestMachine vga("vga", true);
    EXPECT_FALSE(SetVideoMode(0x101));
    // The mode set is given up once the information query fails, so 4F02h is never called and the
    // adapter stays in text mode.
    EXPECT_EQ(CountCalls(vga.Trace(), "int10 ax=4F02"), 0u);
    EXPECT_FALSE(vga.adapter().IsGraphics());
}

TEST(Video, UnknownVbeModeFailsBefore4F02) {
    TestMachine m("svga", true);
    EXPECT_FALSE(SetVideoMode(0x1FF));
    const auto trace = m.Trace();
    ASSERT_EQ(trace.size(), 1u);
    // AL = 4Fh says the function is supported, AH = 01h that it failed; CX carries the mode asked
    // for.
    EXPECT_EQ(trace[0], "int10 ax=4F01 bx=0000 cx=01FF dx=0000 -> ax=014F");
}

TEST(Video, BankOtherThanZeroWithoutModeInformationIsDivisionByZero) {
    TestMachine m;
    // Mode 13h is set without a VBE query, so the granularity remains 0 and the step for bank 1
    // cannot be computed.
    ASSERT_TRUE(SetVideoMode(0x13));
    try {
        SelectBank(1);
        FAIL() << "no run-time error";
    } catch (const pc::ProgramEnd& end) {
        // 200 is the Pascal run-time error for division by zero.
        EXPECT_EQ(end.exit_code, 200);
    }
    // This also relies on the failed call having left CurrentBank at 0.
    SelectBank(0);  // answered from CurrentBank: no division
}

TEST(Video, DirectColourModesReportTheirFormat) {
    struct Case {
        const char* profile;
        uint16_t mode;
        uint8_t bits;
        uint16_t pitch;
    };
    // The pitch is the width times the bytes a pixel takes: 15 bits occupy two bytes, so 320 * 2 =
    // 640, then 320 * 3 = 960 and 320 * 4 = 1280. Mode 100h has 640 pixels of one byte.
    for (const Case& c : {Case{"svga", 0x10D, 15, 640}, Case{"svga", 0x10F, 24, 960},
                          Case{"svga-32bpp", 0x10F, 32, 1280}, Case{"svga", 0x100, 8, 640}}) {
        TestMachine m(c.profile);
        ASSERT_TRUE(SetVideoMode(c.mode)) << std::hex << c.mode;
        EXPECT_EQ(ModeInfoBlock.BitsPerPixel, c.bits);
        EXPECT_EQ(ModeInfoBlock.BytesPerScanLine, c.pitch);
    }
}

}  // namespace

namespace {

// A row of pixels must store and move the window exactly as pixel-by-pixel calls do.
TEST(Video, PutPixelRowMatchesPutPixelCalls) {
    struct Case {
        uint16_t mode;
        const char* profile;
        int16_t x, y;
        uint16_t count;
        Memory memory;
    };
    // The runs may pass the end of a line. From (600, 101) the first offset is 101 * 640 + 600 =
    // 65240, so bank 1 begins after 296 pixels. In 10Fh the row starts at 68 * 960 = 65280 and
    // crosses after 256 bytes; there the pixels are single bytes and the count covers three lines.
    for (const Case& c : {Case{0x13, "svga", 5, 7, 300, Memory::Chained}, Case{0x13, "svga", 0, 0, 64000, Memory::Chained},
                          Case{0x101, "svga-gran4", 600, 101, 2000, Memory::Chained},  // crosses into bank 1
                          Case{0x10F, "svga", 0, 68, 960 * 3, Memory::Chained}, Case{0x13, "svga", 3, 2, 500, Memory::Unchained}}) {
        std::vector<uint8_t> colours(c.count);
        // Neighbouring values differ, so a byte stored one place off shows up.
        for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<uint8_t> memory[2];
        std::vector<std::string> trace[2];
        for (int way = 0; way < 2; ++way) {
            // Each way gets a fresh machine, so memory and trace start out equal.
            TestMachine m(c.profile, true);
            ASSERT_TRUE(SetVideoMode(c.mode));
            // Index 4 in the low byte and value 06h in the high byte turn chain-4 off, so the same
            // stores take the planar path.
            if (c.memory == Memory::Unchained) pc::PortOutW(0x3C4, 0x0604);
            if (way == 0) {
                const int pitch = ModeInfoBlock.BytesPerScanLine;
                // The column wraps at the pitch: from x = 600 with a pitch of 640, pixel 40 lands
                // at column 0 of the next line.
                for (int i = 0; i < c.count; ++i)
                    PutPixel(static_cast<int16_t>((c.x + i) % pitch), static_cast<int16_t>(c.y + (c.x + i) / pitch),
                             colours[static_cast<size_t>(i)]);
            } else {
                PutPixelRow(c.x, c.y, colours.data(), c.count);
            }
            // All adapter memory is compared, so a stray store outside the run fails the test too.
            memory[way].assign(m.adapter().Memory(), m.adapter().Memory() + pc::Adapter::kMemoryBytes);
            trace[way] = m.Trace();
        }
        EXPECT_EQ(trace[0], trace[1]) << std::hex << c.mode;
        EXPECT_TRUE(memory[0] == memory[1]) << std::hex << c.mode;
    }
}

}  // namespace

namespace {

// Block stores take the window's own path when the run stays inside the
// segment and single stores' path otherwise: either way, the same memory as
// one Poke a byte, at the segment's end and one byte past it.
TEST(Video, BlockStoresMatchSingleStoresAtTheSegmentEnd) {
    enum class Store { Block, Fill };
    struct Case {
        const char* name;
        Store store;
        uint16_t offset;
        // 32 bits wide because a whole segment, 10000h bytes, does not fit in 16.
        uint32_t count;
        Memory memory;
    };
    // FF00h + 100h ends exactly at the segment's end, while 101h bytes put the last one at offset
    // 0. The run from 8000h wraps halfway and covers each offset once.
    for (const Case& c : {Case{"block to the end", Store::Block, 0xFF00, 0x100, Memory::Chained},
                          Case{"block past the end", Store::Block, 0xFF00, 0x101, Memory::Chained},
                          Case{"fill to the end", Store::Fill, 0xFFF0, 0x10, Memory::Chained},
                          Case{"fill past the end", Store::Fill, 0xFFF0, 0x11, Memory::Chained},
                          Case{"whole segment from the middle", Store::Block, 0x8000, 0x10000, Memory::Chained},
                          Case{"planar block to the end", Store::Block, 0xFF00, 0x100, Memory::Unchained},
                          Case{"planar fill past the end", Store::Fill, 0xFFF0, 0x11, Memory::Unchained}}) {
        std::vector<uint8_t> bytes(c.count);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
        std::vector<uint8_t> memory[2];
        for (int way = 0; way < 2; ++way) {
            TestMachine m;
            ASSERT_TRUE(SetVideoMode(0x13));
            if (c.memory == Memory::Unchained) pc::PortOutW(0x3C4, 0x0604);
            // The reference way, one Poke a byte; the loop does nothing when way is 0.
            for (uint32_t i = 0; way == 1 && i < c.count; ++i) {
                const uint8_t value = c.store == Store::Block ? bytes[i] : bytes[0];
                // The cast wraps the offset at 64 KB, which is the behaviour the block calls must
                // match.
                pc::Poke(VideoSegment, static_cast<uint16_t>(c.offset + i), value);
            }
            if (way == 0 && c.store == Store::Block) pc::PokeBlock(VideoSegment, c.offset, bytes.data(), c.count);
            if (way == 0 && c.store == Store::Fill) pc::PokeFill(VideoSegment, c.offset, bytes[0], c.count);
            memory[way].assign(m.adapter().Memory(), m.adapter().Memory() + pc::Adapter::kMemoryBytes);
        }
        // Compared as a plain bool, so a mismatch does not print the whole of video memory.
        EXPECT_TRUE(memory[0] == memory[1]) << c.name;
    }
}

}  // namespace
