// The direct-colour writers against the emulated VBE BIOS: where the bytes of
// a pixel land in video memory, and the window calls in the trace, on every
// window granularity the adapter can have.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

using vgalab_test::TestMachine;

std::vector<std::string> WindowCalls(const std::vector<std::string>& trace) {
    std::vector<std::string> calls;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(calls),
                 [](const std::string& l) { return l.rfind("int10 ax=4F05", 0) == 0; });
    return calls;
}

// The trace line of a move of window A to a position in granularity units.
std::string MoveTo(unsigned position) {
    char line[80];
    std::snprintf(line, sizeof line, "int10 ax=4F05 bx=0000 cx=0000 dx=%04X -> ax=004F", position);
    return line;
}

struct Granularity {
    const char* profile;
    unsigned step;  // window positions per 64 KB bank
};

void PrintTo(const Granularity& g, std::ostream* os) { *os << g.profile; }

class DirectColour : public ::testing::TestWithParam<Granularity> {};

TEST_P(DirectColour, PixelInTheMiddleOf10FhLandsInBankOneBlueFirst) {
    TestMachine m(GetParam().profile, true);
    ASSERT_TRUE(SetVideoMode(0x10F));
    ASSERT_EQ(ModeInfoBlock.BytesPerScanLine, 960);
    ASSERT_EQ(ModeInfoBlock.BitsPerPixel, 24);
    PutPixelRGB(160, 100, 0x30, 0x20, 0x10);  // offset 96480: bank 1, 78E0h
    const uint8_t* mem = m.adapter().Memory();
    EXPECT_EQ(mem[96480], 0x10);
    EXPECT_EQ(mem[96481], 0x20);
    EXPECT_EQ(mem[96482], 0x30);
    EXPECT_EQ(pc::Peek(VideoSegment, 0x78E0), 0x10);
    EXPECT_EQ(pc::Peek(VideoSegment, 0x78E2), 0x30);
    EXPECT_EQ(CurrentBank, 1);
    EXPECT_EQ(WindowCalls(m.Trace()), std::vector<std::string>{MoveTo(GetParam().step)});
}

TEST_P(DirectColour, PixelsStraddlingABankBoundaryMoveTheWindowBetweenTheirBytes) {
    struct Case {
        int16_t x, y;
        uint32_t offset;
        std::vector<unsigned> banks_selected;
        uint16_t red_bank;
    };
    const Case cases[] = {
        {85, 68, 0xFFFF, {1}, 1},      // blue at FFFFh of bank 0, green and red at 0 and 1 of bank 1
        {170, 136, 0x1FFFE, {1, 2}, 2},  // blue and green at FFFEh, FFFFh of bank 1, red at 0 of bank 2
    };
    for (const Case& c : cases) {
        TestMachine m(GetParam().profile, true);
        ASSERT_TRUE(SetVideoMode(0x10F));
        PutPixelRGB(c.x, c.y, 0xC3, 0xB2, 0xA1);
        const uint8_t* mem = m.adapter().Memory();
        EXPECT_EQ(mem[c.offset], 0xA1) << c.x;
        EXPECT_EQ(mem[c.offset + 1], 0xB2) << c.x;
        EXPECT_EQ(mem[c.offset + 2], 0xC3) << c.x;
        std::vector<std::string> want;
        for (unsigned bank : c.banks_selected) want.push_back(MoveTo(bank * GetParam().step));
        EXPECT_EQ(WindowCalls(m.Trace()), want) << c.x;
        // The window stays on the red byte's bank.
        EXPECT_EQ(CurrentBank, c.red_bank) << c.x;
        EXPECT_EQ(m.adapter().WindowBase(), c.red_bank * 0x10000u) << c.x;
    }
}

TEST_P(DirectColour, TwoPixelsInOneBankMakeOneWindowCallAtMost) {
    TestMachine m(GetParam().profile, true);
    ASSERT_TRUE(SetVideoMode(0x10F));
    PutPixelRGB(160, 100, 1, 2, 3);
    PutPixelRGB(161, 100, 4, 5, 6);
    PutPixelRGB(0, 0, 7, 8, 9);  // back to bank 0
    PutPixelRGB(1, 0, 7, 8, 9);
    EXPECT_EQ(WindowCalls(m.Trace()), (std::vector<std::string>{MoveTo(GetParam().step), MoveTo(0)}));
    EXPECT_EQ(m.adapter().Memory()[96483], 6);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DirectColour,
                         ::testing::Values(Granularity{"svga", 1}, Granularity{"svga-gran16", 4},
                                           Granularity{"svga-gran4", 16}),
                         [](const ::testing::TestParamInfo<Granularity>& p) {
                             std::string name = p.param.profile;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(DirectColour, ThirtyTwoBitsAPixelKeepTheFourthByte) {
    TestMachine m("svga-32bpp", true);
    ASSERT_TRUE(SetVideoMode(0x10F));
    ASSERT_EQ(ModeInfoBlock.BitsPerPixel, 32);
    ASSERT_EQ(ModeInfoBlock.BytesPerScanLine, 1280);
    struct Case {
        int16_t x, y;
    };
    for (const Case c : {Case{0, 0}, Case{160, 100}, Case{319, 199}, Case{63, 51}}) {
        const uint32_t at = c.y * 1280u + 4u * c.x;
        m.adapter().MutableMemory()[at + 3] = 0x5A;
        PutPixelRGB(c.x, c.y, 0x33, 0x22, 0x11);
        const uint8_t* mem = m.adapter().Memory();
        EXPECT_EQ(mem[at], 0x11) << c.x << "," << c.y;
        EXPECT_EQ(mem[at + 1], 0x22) << c.x << "," << c.y;
        EXPECT_EQ(mem[at + 2], 0x33) << c.x << "," << c.y;
        EXPECT_EQ(mem[at + 3], 0x5A) << c.x << "," << c.y;
    }
}

TEST(DirectColour, WordPixelIsLowByteFirstInOneBank) {
    TestMachine m("svga", true);
    ASSERT_TRUE(SetVideoMode(0x10D));
    ASSERT_EQ(ModeInfoBlock.BytesPerScanLine, 640);
    PutPixelWord(160, 100, 0x7FFF);
    const uint8_t* mem = m.adapter().Memory();
    EXPECT_EQ(mem[0xFB40], 0xFF);
    EXPECT_EQ(mem[0xFB41], 0x7F);
    EXPECT_TRUE(WindowCalls(m.Trace()).empty());
    // The last word of bank 0 and the first of bank 1.
    PutPixelWord(127, 102, 0x0421);
    PutPixelWord(128, 102, 0x1234);
    EXPECT_EQ(mem[0xFFFE], 0x21);
    EXPECT_EQ(mem[0xFFFF], 0x04);
    EXPECT_EQ(mem[0x10000], 0x34);
    EXPECT_EQ(mem[0x10001], 0x12);
    EXPECT_EQ(WindowCalls(m.Trace()), std::vector<std::string>{MoveTo(1)});
}

}  // namespace
