// chipvideo against the emulated BIOS and the chipset's bank port: the mode
// set through the BIOS byte, and the bank port written before every pixel.
#include "video/chipvideo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/support/machine.h"

namespace {

using vgalab_test::TestMachine;

TEST(Chipvideo, MiddlePixelWritesBankTwoThenTheByteAt5940h) {
    TestMachine m("svga", true);
    ASSERT_TRUE(chipvideo::SetVideoMode(0x5D));
    chipvideo::PutPixel(320, 240, 15);  // offset 153920
    EXPECT_EQ(m.adapter().Memory()[153920], 15);
    EXPECT_EQ(pc::Peek(VideoSegment, 0x5940), 15);
    EXPECT_EQ(m.Trace(), (std::vector<std::string>{"int10 ax=005D bx=0000 cx=0000 dx=0000 -> ax=005D", "out 3D8 02"}));
    EXPECT_TRUE(chipvideo::SetVideoMode(0x03));
    EXPECT_EQ(m.machine().BiosData(0x49), 0x03);
}

TEST(Chipvideo, EveryPixelWritesTheBankPortChangedOrNot) {
    TestMachine m("svga", true);
    ASSERT_TRUE(chipvideo::SetVideoMode(0x5D));
    chipvideo::PutPixel(0, 0, 1);
    chipvideo::PutPixel(1, 0, 2);
    chipvideo::PutPixel(639, 479, 3);  // offset 307199: bank 4, AFFFh
    chipvideo::PutPixel(127, 102, 4);  // 65407: bank 0 again
    chipvideo::PutPixel(128, 102, 5);  // 65408
    chipvideo::PutPixel(256, 102, 6);  // 65536: bank 1, 0000h
    const std::vector<std::string> trace = m.Trace();
    const std::vector<std::string> ports(trace.begin() + 1, trace.end());
    EXPECT_EQ(ports, (std::vector<std::string>{"out 3D8 00", "out 3D8 00", "out 3D8 04", "out 3D8 00", "out 3D8 00",
                                               "out 3D8 01"}));
    const uint8_t* mem = m.adapter().Memory();
    EXPECT_EQ(mem[0], 1);
    EXPECT_EQ(mem[1], 2);
    EXPECT_EQ(mem[307199], 3);
    EXPECT_EQ(mem[65407], 4);
    EXPECT_EQ(mem[65408], 5);
    EXPECT_EQ(mem[65536], 6);
}

TEST(Chipvideo, ModeSetFailsWhereTheAdapterLacksTheChipsetMode) {
    for (const char* profile : {"vga", "ega"}) {
        TestMachine m(profile, true);
        EXPECT_FALSE(chipvideo::SetVideoMode(0x5D)) << profile;
        EXPECT_EQ(m.machine().BiosData(0x49), 0x03) << profile << ": the BIOS byte is left as it was";
        EXPECT_FALSE(m.adapter().IsGraphics()) << profile;
        EXPECT_TRUE(chipvideo::SetVideoMode(0x03)) << profile;
    }
}

TEST(Chipvideo, TheWholeModeNumberGoesToTheBios) {
    // AH = 01h is not a mode set: the BIOS byte stays, and the result says so.
    TestMachine m("svga", true);
    EXPECT_FALSE(chipvideo::SetVideoMode(0x015D));
    EXPECT_EQ(m.Trace(), std::vector<std::string>{"int10 ax=015D bx=0000 cx=0000 dx=0000 -> ax=015D"});
}

}  // namespace
