// The chipset's BIOS mode 5Dh and its bank port 3D8h, and the scanout of the
// extended modes at their own resolution.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/devices/scanout.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

using vgalab_test::TestMachine;

// The mode is widened from 8 bits to 16, so AH is 0, the BIOS call that sets a video mode, and AL
// is the mode with its bit 7 intact.
void SetBiosMode(uint8_t mode) {
    pc::CpuRegisters regs;
    regs.ax = mode;
    pc::CallInterrupt(0x10, regs);
}

class ChipsetMode : public ::testing::TestWithParam<const char*> {};

// A bank is 64 KiB, so a byte poked at A000:offset must turn up in linear memory at bank * 65536 +
// offset. Bank 3 with offset 10h is 30010h; bank 4 with offset AFFFh is 4AFFFh, which is 307199,
// or 640 * 480 - 1.
TEST_P(ChipsetMode, Is640x480x256WithTheWindowOnTheBankLastWrittenTo3D8h) {
    TestMachine m(GetParam());
    SetBiosMode(0x5D);
    EXPECT_EQ(m.machine().BiosData(0x49), 0x5D);
    EXPECT_EQ(m.machine().CurrentVbeMode(), 0);
    EXPECT_EQ(m.adapter().Kind(), pc::ScanoutKind::Packed8);
    EXPECT_NEAR(m.adapter().RefreshHz(), 59.94, 0.01);  // 480 lines
    pc::Poke(0xA000, 0x0010, 7);  // bank 0 after the mode set
    pc::PortOut(0x3D8, 3);
    pc::Poke(0xA000, 0x0010, 9);
    // The port reads back what was written, so a program can save the bank and restore it.
    EXPECT_EQ(pc::PortIn(0x3D8), 3);
    EXPECT_EQ(pc::Peek(0xA000, 0x0010), 9);
    pc::PortOut(0x3D8, 4);
    pc::Poke(0xA000, 0xAFFF, 11);  // the last byte of 640 x 480
    const uint8_t* mem = m.adapter().Memory();
    EXPECT_EQ(mem[0x00010], 7);
    EXPECT_EQ(mem[0x30010], 9);
    EXPECT_EQ(mem[307199], 11);

    pc::Picture picture;
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    EXPECT_TRUE(picture.indexed);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    EXPECT_EQ(picture.pixels[16], 7);
    EXPECT_EQ(picture.pixels[0x30010], 9);  // 640 bytes a line, no gap
    EXPECT_EQ(picture.pixels[307199], 11);

    // Text mode again: the bank register is cleared and moves no window.
    SetBiosMode(0x03);
    EXPECT_EQ(pc::PortIn(0x3D8), 0);
    EXPECT_EQ(m.machine().BiosData(0x49), 0x03);
    EXPECT_FALSE(m.adapter().IsGraphics());
}

TEST_P(ChipsetMode, Bit7KeepsVideoMemory) {
    TestMachine m(GetParam());
    SetBiosMode(0x5D);
    pc::PortOut(0x3D8, 2);
    pc::Poke(0xA000, 0x5940, 15);
    // DDh is 5Dh with bit 7 set. The BIOS data byte must still report the plain number, while the
    // pixel poked through bank 2 survives: 2 * 65536 + 5940h = 153920, the middle of the screen at
    // (320, 240).
    SetBiosMode(0xDD);
    EXPECT_EQ(m.machine().BiosData(0x49), 0x5D);
    EXPECT_EQ(m.adapter().Memory()[153920], 15);
    // The same mode without bit 7 clears the memory, which shows that the bit made the difference
    // above.
    SetBiosMode(0x5D);
    EXPECT_EQ(m.adapter().Memory()[153920], 0);
}

TEST_P(ChipsetMode, BankNumbersPastVideoMemoryWrapOntoIt) {
    TestMachine m(GetParam());
    SetBiosMode(0x5D);
    // 11h is 17, and 17 modulo 16 is bank 1, hence the byte at 10005h. The register itself keeps
    // the unreduced number.
    pc::PortOut(0x3D8, 0x11);  // 1 MiB holds 16 banks
    pc::Poke(0xA000, 5, 42);
    EXPECT_EQ(m.adapter().Memory()[0x10005], 42);
    EXPECT_EQ(pc::PortIn(0x3D8), 0x11);
}

INSTANTIATE_TEST_SUITE_P(SvgaProfiles, ChipsetMode,
                         ::testing::Values("svga", "svga-gran16", "svga-gran4", "svga-32bpp"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so svga-gran16 becomes svga_gran16.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ChipsetMode, PlainVgaAndEgaLackTheModeAndThePort) {
    for (const char* profile : {"vga", "ega"}) {
        TestMachine m(profile);
        SetBiosMode(0x5D);
        // The refused mode set must leave the text mode in force, not a half-set one.
        EXPECT_EQ(m.machine().BiosData(0x49), 0x03) << profile;
        EXPECT_FALSE(m.adapter().IsGraphics()) << profile;
        pc::PortOut(0x3D8, 2);
        EXPECT_EQ(pc::PortIn(0x3D8), 0xFF) << profile << ": nothing answers";
    }
}

TEST(ChipsetMode, TheVbeModesDoNotFollowTheBankPort) {
    TestMachine m("svga");
    // This mode also goes through the window at A000, so a port write that still moved the window
    // would put the 5 at 20000h instead of 0.
    ASSERT_TRUE(SetVideoMode(0x101));
    pc::PortOut(0x3D8, 2);
    pc::Poke(0xA000, 0, 5);
    EXPECT_EQ(m.adapter().Memory()[0], 5);
    EXPECT_EQ(m.adapter().WindowBase(), 0u);
}

TEST(Scanout, DirectColourAtTheModesOwnResolution) {
    struct Case {
        const char* profile;
        uint16_t mode;
        uint32_t pixel_bytes;
        // Bytes in memory order, low byte first: {0x10, 0x40} is the word 4010h. With 3 or 4 bytes
        // a pixel the order is blue, green, red.
        std::vector<uint8_t> stored;  // pixel (1, 1)
        uint8_t r, g, b;
    };
    const Case cases[] = {
        // 5:5:5, each field v shown as (v << 3) | (v >> 2).
        {"svga", 0x10D, 2, {0xFF, 0x7F}, 255, 255, 255},
        {"svga", 0x10D, 2, {0x21, 0x04}, 8, 8, 8},
        {"svga", 0x10D, 2, {0x10, 0x40}, 132, 0, 132},  // red 16, green 0, blue 16
        {"svga", 0x10D, 2, {0x1F, 0x80}, 0, 0, 255},    // bit 15 plays no part
        {"svga", 0x10D, 2, {0xE0, 0x03}, 0, 255, 0},
        {"svga", 0x10F, 3, {0x10, 0x20, 0x30}, 0x30, 0x20, 0x10},
        {"svga-32bpp", 0x10F, 4, {0x10, 0x20, 0x30, 0xEE}, 0x30, 0x20, 0x10},
    };
    for (const Case& c : cases) {
        TestMachine m(c.profile);
        ASSERT_TRUE(SetVideoMode(c.mode));
        // One line and one pixel in, so that both a wrong line length and a wrong pixel size move
        // the result; pixel (0, 0) would hide either.
        const uint32_t at = ModeInfoBlock.BytesPerScanLine + c.pixel_bytes;
        std::copy(c.stored.begin(), c.stored.end(), m.adapter().MutableMemory() + at);
        pc::Picture picture;
        ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
        EXPECT_FALSE(picture.indexed);
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        // The picture has 3 bytes a pixel and no gaps between lines, whatever the mode stores, so
        // (1, 1) starts at byte 963.
        const uint8_t* rgb = &picture.pixels[(320 + 1) * 3];
        EXPECT_EQ(rgb[0], c.r) << c.profile << " " << std::hex << c.mode;
        EXPECT_EQ(rgb[1], c.g) << c.profile << " " << std::hex << c.mode;
        EXPECT_EQ(rgb[2], c.b) << c.profile << " " << std::hex << c.mode;
        EXPECT_EQ(rgb[3], 0);  // (2, 1) untouched
    }
}

TEST(Scanout, IndexedPicturesTurnIntoRgbThroughThePalette) {
    for (int width : {0, 1, 2, 5}) {
        pc::Picture picture;
        picture.width = width;
        picture.height = 1;
        picture.indexed = true;
        for (int i = 0; i < 256; ++i) {
            // The three channels are different functions of the index, so a swapped channel shows.
            // Index 47 gives 47, 208, 117.
            picture.palette[i][0] = static_cast<uint8_t>(i);
            picture.palette[i][1] = static_cast<uint8_t>(255 - i);
            picture.palette[i][2] = static_cast<uint8_t>(i ^ 0x5A);
        }
        for (int x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint8_t>(40 * x + 7));
        // Longer than any result here and filled with junk: the conversion must shrink it to 3 *
        // width bytes, down to none for width 0.
        std::vector<uint8_t> rgb(99, 0xCC);
        pc::PictureToRgb(picture, rgb);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * width));
        for (int x = 0; x < width; ++x) {
            const uint8_t index = static_cast<uint8_t>(40 * x + 7);
            EXPECT_EQ(rgb[3 * x], index) << width << ": " << x;
            EXPECT_EQ(rgb[3 * x + 1], 255 - index) << width << ": " << x;
            EXPECT_EQ(rgb[3 * x + 2], index ^ 0x5A) << width << ": " << x;
        }
    }
}

}  // namespace
