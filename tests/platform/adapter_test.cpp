// The emulated adapter as programs drive it: DAC ports, memory models, the
// status port, CRTC lock, and the picture computed from the registers.
#include "platform/adapter.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/scanout.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

using vgalab_test::TestMachine;

TEST(Adapter, DacWriteAndReadIndexStateMachine) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    pc::PortOut(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 4, 5, 0xFF}) pc::PortOut(0x3C9, v);  // entries 254 and 255, values cut to 6 bits
    pc::PortOut(0x3C9, 7);  // the index wrapped to 0; incomplete triple not yet committed
    EXPECT_EQ(m.adapter().Dac()[254], (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(m.adapter().Dac()[255], (std::array<uint8_t, 3>{4, 5, 63}));
    EXPECT_EQ(m.adapter().Dac()[0], (std::array<uint8_t, 3>{0, 0, 0}));
    pc::PortOut(0x3C7, 255);
    EXPECT_EQ(pc::PortIn(0x3C9), 4);
    EXPECT_EQ(pc::PortIn(0x3C9), 5);
    EXPECT_EQ(pc::PortIn(0x3C9), 63);
    EXPECT_EQ(pc::PortIn(0x3C9), 0);  // entry 0 next
}

TEST(Adapter, ModeSetLoadsTheDefaultPalettes) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(m.adapter().Dac()[i][c], pc::kPalette256[i][c]);
    EXPECT_EQ(m.adapter().Dac()[15], (std::array<uint8_t, 3>{63, 63, 63}));
    ASSERT_TRUE(SetVideoMode(0x03));
    for (int i = 0; i < 64; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(m.adapter().Dac()[i][c], pc::kPaletteText[i][c]);
    EXPECT_EQ(pc::Peek(pc::kBiosDataSegment, pc::kBiosVideoModeOffset), 3);
}

TEST(Adapter, Chain4PlacesBytesInPlanesAndUnchainedUsesTheMapMask) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    pc::Poke(VideoSegment, 5, 0xAB);  // plane 1, address 1
    EXPECT_EQ(m.adapter().PlaneByte(1, 4), 0xAB);
    // Unchained: chain-4 off, then the map mask chooses the planes.
    pc::PortOutW(0x3C4, 0x0604);
    pc::PortOutW(0x3C4, 0x0C02);  // planes 2 and 3
    pc::Poke(VideoSegment, 100, 0x11);
    EXPECT_EQ(m.adapter().PlaneByte(0, 100), 0);
    EXPECT_EQ(m.adapter().PlaneByte(1, 100), 0);
    EXPECT_EQ(m.adapter().PlaneByte(2, 100), 0x11);
    EXPECT_EQ(m.adapter().PlaneByte(3, 100), 0x11);
    // Text mode does not decode A000h.
    ASSERT_TRUE(SetVideoMode(0x03));
    pc::Poke(VideoSegment, 0, 0x55);
    EXPECT_EQ(m.adapter().PlaneByte(0, 0), 0x20);
}

TEST(Adapter, StatusPortShowsTheVerticalRetraceOncePerFrame) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    // Count retrace starts over a number of polls that spans about ten frames.
    int starts = 0;
    bool in_retrace = false;
    const int polls = 10 * 14267;  // 1e6 / 70.09 us per frame, one us per poll
    for (int i = 0; i < polls; ++i) {
        const bool now = (pc::PortIn(0x3DA) & 0x08) != 0;
        if (now && !in_retrace) ++starts;
        in_retrace = now;
    }
    EXPECT_EQ(starts, 10);
}

TEST(Adapter, ARetraceMissedBetweenTwoPollsShowsOnTheSecond) {
    // A program held off the processor across a retrace still sees it, once.
    pc::InputStatus status;
    const double hz = 70.09;
    const uint64_t frame_us = pc::RetraceTiming(hz).frame_us();
    const uint64_t before = frame_us - 100;  // just before the first retrace
    EXPECT_EQ(status.Poll(before, hz) & 0x08, 0);
    EXPECT_NE(status.Poll(frame_us + 500, hz) & 0x08, 0) << "missed retrace not shown";
    EXPECT_EQ(status.Poll(frame_us + 501, hz) & 0x08, 0) << "shown twice";
    // Held off across three frames: one retrace shows, not three.
    EXPECT_NE(status.Poll(4 * frame_us + 10, hz) & 0x08, 0);
    EXPECT_EQ(status.Poll(4 * frame_us + 11, hz) & 0x08, 0);
    // In the retrace itself, every poll shows it.
    const uint64_t in = 5 * frame_us - 10;
    EXPECT_NE(status.Poll(in, hz) & 0x08, 0);
    EXPECT_NE(status.Poll(in + 1, hz) & 0x08, 0);
}

TEST(Adapter, CrtcRegistersZeroToSevenAreLockedByBit7Of11h) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    ASSERT_NE(m.adapter().Crtc(0x11) & 0x80, 0);
    pc::PortOutW(0x3D4, 0x1201);  // locked: ignored
    EXPECT_EQ(m.adapter().Crtc(0x01), 0x4F);
    pc::PortOutW(0x3D4, static_cast<uint16_t>(((m.adapter().Crtc(0x11) & 0x7F) << 8) | 0x11));
    pc::PortOutW(0x3D4, 0x1201);
    EXPECT_EQ(m.adapter().Crtc(0x01), 0x12);
}

TEST(Scanout, Mode13hPictureFollowsMemoryDacAndStartAddress) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(x ^ y));
    pc::Picture picture;
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    ASSERT_TRUE(picture.indexed);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(picture.pixels[y * 320 + x], static_cast<uint8_t>(x ^ y));
    pc::PortOut(0x3C8, 7);
    pc::PortOut(0x3C9, 63);
    pc::PortOut(0x3C9, 32);
    pc::PortOut(0x3C9, 1);
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    EXPECT_EQ(picture.palette[7][0], 255);
    EXPECT_EQ(picture.palette[7][1], 130);
    EXPECT_EQ(picture.palette[7][2], 4);
    // Start address 80 (in CRTC units of four bytes): the picture begins one row lower.
    pc::PortOutW(0x3D4, 0x500D);
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    EXPECT_EQ(picture.pixels[0], static_cast<uint8_t>(0 ^ 1));
    EXPECT_EQ(picture.pixels[5], static_cast<uint8_t>(5 ^ 1));
}

TEST(Scanout, UnchainedFourHundredLines) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    pc::PortOutW(0x3C4, 0x0604);  // chain-4 off
    pc::PortOutW(0x3D4, 0x0014);  // no double-word mode
    pc::PortOutW(0x3D4, 0xE317);  // byte mode
    pc::PortOutW(0x3D4, 0x4009);  // one scan line per row: 400 lines
    pc::Picture picture;
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 400);
    // Pixel (x, y) is plane x & 3 at address y * 80 + x / 4.
    pc::PortOutW(0x3C4, 0x0402);  // plane 2
    pc::Poke(VideoSegment, 399 * 80 + 10, 0x42);
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    EXPECT_EQ(picture.pixels[399 * 320 + 42], 0x42);
}

TEST(Scanout, DirectColourModesGiveRgb) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x10F));
    // Pixel (1, 0): blue, green, red.
    pc::Poke(VideoSegment, 3, 10);
    pc::Poke(VideoSegment, 4, 20);
    pc::Poke(VideoSegment, 5, 30);
    pc::Picture picture;
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    ASSERT_FALSE(picture.indexed);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.pixels[3], 30);
    EXPECT_EQ(picture.pixels[4], 20);
    EXPECT_EQ(picture.pixels[5], 10);
    ASSERT_TRUE(SetVideoMode(0x03));
    EXPECT_FALSE(pc::Scanout(m.adapter(), picture));
}

}  // namespace
