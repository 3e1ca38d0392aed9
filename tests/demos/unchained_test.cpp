// The unchained set-up, the planar pixel and the four planar demos: the
// register writes in the trace, the plane bytes in memory, and the frames the
// monitor shows, against a scanout worked out here from the VGA's rules.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "demos/bios_mode.h"
#include "demos/unchained.h"
#include "frontend/layout.h"
#include "platform/machine.h"
#include "platform/devices/scanout.h"
#include "tests/support/machine.h"
#include "tests/demos/demo_runs.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

// ---- An independent scanout: the CRTC's rules, bit by bit ------------------------

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The memory address the CRTC puts out for address counter value ma: byte
// mode passes it through; word mode shifts it up one and brings MA13 or MA15
// (17h bit 5) round to bit 0; double-word mode shifts it up two and brings
// MA14 and MA15 round to bits 0 and 1.
uint32_t CrtcOutput(const pc::Adapter& a, uint32_t ma) {
    const auto bit = [ma](int n) { return (ma >> n) & 1u; };
    uint32_t out = 0;
    if (a.Crtc(0x14) & 0x40) {
        out = bit(14) | (bit(15) << 1);
        for (int n = 0; n <= 13; ++n) out |= bit(n) << (n + 2);
    } else if (!(a.Crtc(0x17) & 0x40)) {
        out = (a.Crtc(0x17) & 0x20) ? bit(15) : bit(13);
        for (int n = 0; n <= 14; ++n) out |= bit(n) << (n + 1);
    } else {
        out = ma & 0xFFFF;
    }
    return out;
}

Frame OracleScanout(const pc::Adapter& a) {
    Frame f;
    const int clocks = a.Crtc(0x01) + 1;
    const int overflow = a.Crtc(0x07);
    const int lines = (a.Crtc(0x12) | ((overflow & 0x02) << 7) | ((overflow & 0x40) << 3)) + 1;
    int per_row = (a.Crtc(0x09) & 0x1F) + 1;
    if (a.Crtc(0x09) & 0x80) per_row *= 2;
    const uint32_t start = (uint32_t{a.Crtc(0x0C)} << 8) | a.Crtc(0x0D);
    const uint32_t pitch = 2u * a.Crtc(0x13);
    f.width = 4 * clocks;
    f.height = lines / per_row;
    for (int row = 0; row < f.height; ++row) {
        for (int cc = 0; cc < clocks; ++cc) {
            const uint32_t address = CrtcOutput(a, start + static_cast<uint32_t>(row) * pitch + static_cast<uint32_t>(cc));
            for (uint8_t plane = 0; plane < 4; ++plane) f.pixels.push_back(a.PlaneByte(plane, address & 0xFFFF));
        }
    }
    return f;
}

// Every plane byte of the 256 KB a different-looking value, so a wrong address anywhere shows.
void FillPlanes(pc::Adapter& a) {
    uint32_t x = 12345;
    for (uint8_t plane = 0; plane < 4; ++plane) {
        for (uint32_t address = 0; address < 0x10000; ++address) {
            x = x * 1103515245u + 12345u;
            a.MutableMemory()[pc::PlaneByteIndex(plane, address)] = static_cast<uint8_t>(x >> 16);
        }
    }
}

std::vector<std::string> TraceFrom(TestMachine& m, size_t from) {
    std::vector<std::string> all = m.Trace();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// ---- UnchainedSetup and PlanarPutPixel in-process --------------------------------

TEST(UnchainedSetup, FourWordWritesInOrderLeaveTheUnchainedRegisters) {
    TestMachine m("svga", true);
    SetModeByInterrupt(0x0013);
    const size_t before = m.Trace().size();
    UnchainedSetup();
    EXPECT_EQ(TraceFrom(m, before),
              (std::vector<std::string>{"outw 3D4 4009", "outw 3C4 0604", "outw 3D4 0014", "outw 3D4 E317"}));
    EXPECT_EQ(m.adapter().Crtc(0x09), 0x40);
    EXPECT_EQ(m.adapter().Sequencer(0x04), 0x06);
    EXPECT_EQ(m.adapter().Crtc(0x14), 0x00);
    EXPECT_EQ(m.adapter().Crtc(0x17), 0xE3);
    EXPECT_EQ(m.adapter().Sequencer(0x02), 0x0F) << "the map mask stays as the mode set left it";
}

TEST(PlanarPutPixel, WritesTheMapMaskThenOneByteInOnePlane) {
    struct Case {
        int16_t x, y;
        uint8_t mask;
        uint16_t address;
    };
    const Case cases[] = {
        {0, 0, 1, 0},       {5, 0, 2, 1},     {4, 0, 1, 1},        {2, 1, 4, 80},
        {319, 0, 8, 79},    {0, 399, 1, 31920}, {319, 399, 8, 31999},  // y * 320 passes 32767 here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        TestMachine m("svga", true);
        SetModeByInterrupt(0x0013);
        UnchainedSetup();
        const size_t before = m.Trace().size();
        PlanarPutPixel(c.x, c.y, 0xA5);
        char mask_line[16];
        std::snprintf(mask_line, sizeof mask_line, "out 3C5 %02X", c.mask);
        EXPECT_EQ(TraceFrom(m, before), (std::vector<std::string>{"out 3C4 02", mask_line}));
        for (uint8_t plane = 0; plane < 4; ++plane) {
            const bool ours = (c.mask >> plane) & 1;
            EXPECT_EQ(m.adapter().PlaneByte(plane, c.address), ours ? 0xA5 : 0) << "plane " << int{plane};
        }
        // Nothing else in the 64 KB of the four planes changed.
        int changed = 0;
        for (uint32_t i = 0; i < 4 * 0x10000; ++i) changed += m.adapter().Memory()[i] != 0;
        EXPECT_EQ(changed, 1);
    }
}

TEST(PlanarPutPixel, WritesBothSequencerPortsEvenWhenThePlaneStaysTheSame) {
    TestMachine m("svga", true);
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
    const size_t before = m.Trace().size();
    PlanarPutPixel(1, 0, 7);
    PlanarPutPixel(5, 0, 8);
    EXPECT_EQ(TraceFrom(m, before), (std::vector<std::string>{"out 3C4 02", "out 3C5 02", "out 3C4 02", "out 3C5 02"}));
    EXPECT_EQ(m.adapter().PlaneByte(1, 0), 7);
    EXPECT_EQ(m.adapter().PlaneByte(1, 1), 8);
}

TEST(PlanarPutPixel, EveryMapMaskReplacesItsPlanesAndKeepsTheOthers) {
    TestMachine m;
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
    for (int mask = 0; mask < 256; mask += 0x11) {  // 00h, 11h, ... FFh: the upper four bits count for nothing
        for (uint8_t plane = 0; plane < 4; ++plane) {
            m.adapter().MutableMemory()[pc::PlaneByteIndex(plane, 1234)] = static_cast<uint8_t>(0x10 + plane);
        }
        pc::PortOutW(0x3C4, static_cast<uint16_t>(mask << 8 | 0x02));
        pc::Poke(VideoSegment, 1234, 0xEE);
        for (uint8_t plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(m.adapter().PlaneByte(plane, 1234), (mask >> plane) & 1 ? 0xEE : 0x10 + plane)
                << "mask " << mask << ", plane " << int{plane};
        }
        EXPECT_EQ(m.adapter().PlaneByte(0, 1235), 0);
        EXPECT_EQ(m.adapter().PlaneByte(3, 1233), 0);
    }
}

// ---- The frames the monitor shows -------------------------------------------------

void ExpectScanoutMatchesOracle(pc::Adapter& a, int width, int height) {
    FillPlanes(a);
    pc::Picture picture;
    ASSERT_TRUE(pc::Scanout(a, picture));
    const Frame want = OracleScanout(a);
    ASSERT_EQ(want.width, width);
    ASSERT_EQ(want.height, height);
    EXPECT_EQ(picture.width, want.width);
    EXPECT_EQ(picture.height, want.height);
    EXPECT_TRUE(picture.pixels == want.pixels) << "the scanout differs from the CRTC's rules";
}

TEST(UnchainedScanout, ShowsFourPlanesAs320By400) {
    TestMachine m;
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
    ExpectScanoutMatchesOracle(m.adapter(), 320, 400);
    // The layout as a program counts on it: plane x mod 4 at y * 80 + x div 4.
    pc::Picture picture;
    pc::Scanout(m.adapter(), picture);
    const std::pair<int, int> points[] = {{0, 0}, {5, 0}, {319, 0}, {3, 201}, {318, 399}};
    for (const auto& [x, y] : points) {
        EXPECT_EQ(picture.pixels[static_cast<size_t>(y * 320 + x)],
                  m.adapter().PlaneByte(static_cast<uint8_t>(x % 4), static_cast<uint32_t>(y * 80 + x / 4)))
            << x << ", " << y;
    }
}

TEST(UnchainedScanout, DoublingOffInMode13hShows400RowsOfChainedMemory) {
    TestMachine m;
    SetModeByInterrupt(0x0013);
    pc::PortOutW(0x3D4, 0x4009);
    ExpectScanoutMatchesOracle(m.adapter(), 320, 400);
}

TEST(UnchainedScanout, A400LineFrameShowsAt4To3) {
    EXPECT_EQ(pc::PictureRect(1280, 960, 320, 400), (pc::Rect{.x = 0, .y = 0, .w = 1280, .h = 960}));
    EXPECT_EQ(pc::PictureRect(1000, 1000, 320, 400), (pc::Rect{.x = 20, .y = 140, .w = 960, .h = 720}));
    int w = 0, h = 0;
    pc::InitialWindowSize(320, 1920, 1080, 3, &w, &h);
    EXPECT_EQ(w * 3, h * 4);
}

TEST(UnchainedScanout, Mode13hAsSetStays320By200) {
    TestMachine m;
    SetModeByInterrupt(0x0013);
    ExpectScanoutMatchesOracle(m.adapter(), 320, 200);
}

// ---- The programs ------------------------------------------------------------------

// The frame shown at the key read, with the exit code and the mode sets checked.
pc::Picture ShownFrame(const RunResult& run) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.HasFinal()) << "the program ends in text mode";
    if (run.trace.empty() || run.Shots().empty()) {
        ADD_FAILURE() << "no trace or no shot";
        return {};
    }
    EXPECT_EQ(run.trace.front(), "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013");
    EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
    return LoadShot(run.Shots()[0]);
}

std::vector<std::string> GreyRampTrace() {
    std::vector<std::string> lines = {"out 3C8 00"};
    char line[16];
    for (int i = 0; i < 64; ++i) {
        std::snprintf(line, sizeof line, "out 3C9 %02X", i);
        for (int k = 0; k < 3; ++k) lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> kSetupTrace = {"outw 3D4 4009", "outw 3C4 0604", "outw 3D4 0014", "outw 3D4 E317"};

void ExpectGreyRamp(const pc::Picture& shot) {
    for (int i = 0; i < 64; ++i) {
        const uint8_t grey = static_cast<uint8_t>((i << 2) | (i >> 4));
        for (int c = 0; c < 3; ++c) ASSERT_EQ(shot.palette[i][c], grey) << "entry " << i;
    }
}

// Every pixel of a 320 x 400 shot against level(x, y); stops at the first that differs.
template <typename Level>
void ExpectEveryPixel(const pc::Picture& shot, Level level) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(shot.pixels[static_cast<size_t>(y * 320 + x)], level(x, y)) << x << ", " << y;
        }
    }
}

// A whole trace from its pieces, in order.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

TEST(Modexbar, SixtyFourBarsFiveWideOnEveryOneOf400Rows) {
    const RunResult run = RunDemo("modexbar");
    const pc::Picture shot = ShownFrame(run);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 400);
    ExpectGreyRamp(shot);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPixel(shot, [](int x, int) { return x / 5; }));
    EXPECT_EQ(shot.pixels[4], 0);
    EXPECT_EQ(shot.pixels[5], 1);

    // The trace: the set-up and the ramp, then per pixel select and mask, in the pixel order.
    const char* masks[] = {"out 3C5 01", "out 3C5 02", "out 3C5 04", "out 3C5 08"};
    std::vector<std::string> pixels;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels.push_back("out 3C4 02");
            pixels.push_back(masks[x % 4]);
        }
    }
    const std::vector<std::string> want =
        Joined({{run.trace.front()}, kSetupTrace, GreyRampTrace(), pixels, {run.trace.back()}});
    EXPECT_EQ(run.trace.size(), want.size());
    EXPECT_TRUE(run.trace == want) << "128000 pixels, each with both sequencer writes";
}

TEST(Modexramp, FourPixelsALevelOver256ColumnsAndTheRestUnwritten) {
    const RunResult run = RunDemo("modexramp");
    const pc::Picture shot = ShownFrame(run);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 400);
    ExpectGreyRamp(shot);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPixel(shot, [](int x, int) { return x < 256 ? x / 4 : 0; }));
    // Row 399 runs from address 31920 to 31983: pixels 0 to 255 of the last row.
    EXPECT_EQ(shot.pixels[399 * 320 + 0], 0);
    EXPECT_EQ(shot.pixels[399 * 320 + 255], 63);
    EXPECT_EQ(shot.pixels[399 * 320 + 256], 0);
    // The map mask is never written: nothing but the set-up and the ramp goes to the ports.
    EXPECT_EQ(run.trace, Joined({{run.trace.front()}, kSetupTrace, GreyRampTrace(), {run.trace.back()}}));
}

TEST(Modexfill, ThirtyTwoThousandBytesFillAllFourPlanesInColour15) {
    const RunResult run = RunDemo("modexfill");
    const pc::Picture shot = ShownFrame(run);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 400);
    EXPECT_EQ(shot.pixels, std::vector<uint8_t>(128000, 15)) << "the last byte, 7CFFh, is pixels 316 to 319 of row 399";
    for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[15][c], 255) << "the mode's own colour 15";
    EXPECT_EQ(run.trace, Joined({{run.trace.front()}, kSetupTrace, {"outw 3C4 0F02"}, {run.trace.back()}}));
}

TEST(Dblscan, TwoHundredRowsInTheUpperHalfAndBlackBelow) {
    const RunResult run = RunDemo("dblscan");
    const pc::Picture shot = ShownFrame(run);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 400);
    ExpectGreyRamp(shot);
    // From row 200 the counter reaches plane bytes that chain 4 never writes: from 64000
    // on, then addresses with bit 0 set by the rotation of counter bit 14.
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPixel(shot, [](int x, int y) { return y < 200 ? x / 5 : 0; }));
    EXPECT_EQ(shot.pixels[199 * 320 + 319], 63) << "the last of the 64000 bytes, at 63999";
    EXPECT_EQ(run.trace, Joined({{run.trace.front(), "outw 3D4 4009"}, GreyRampTrace(), {run.trace.back()}}));
}

}  // namespace
}  // namespace vgalab_test
