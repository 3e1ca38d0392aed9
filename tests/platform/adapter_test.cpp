// The emulated adapter as programs drive it: DAC ports, memory models, the
// status port, CRTC lock, each register read back through its port, and the
// picture computed from the registers.
#include "platform/devices/adapter.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"
#include "platform/devices/scanout.h"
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

// A palette table of the hardware's documentation: "index,red,green,blue"
// lines of 6-bit components after a header line.
std::vector<std::array<uint8_t, 3>> ReadPaletteTable(const std::string& name) {
    std::ifstream in(std::string(VGALAB_SOURCE_DIR) + "/tests/platform/data/" + name);
    std::string line;
    std::getline(in, line);
    std::vector<std::array<uint8_t, 3>> table;
    int index = 0, red = 0, green = 0, blue = 0;
    char comma = 0;
    while (in >> index >> comma >> red >> comma >> green >> comma >> blue) {
        EXPECT_EQ(index, static_cast<int>(table.size())) << name;
        table.push_back({static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)});
    }
    return table;
}

TEST(Adapter, ModeSetLoadsTheDefaultPalettes) {
    TestMachine m;
    const auto mode13 = ReadPaletteTable("dac-mode13h.csv");
    ASSERT_EQ(mode13.size(), 256u);
    ASSERT_TRUE(SetVideoMode(0x13));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(m.adapter().Dac()[i], mode13[static_cast<size_t>(i)]) << "entry " << i;
    const auto text = ReadPaletteTable("dac-text.csv");
    ASSERT_EQ(text.size(), 64u);
    ASSERT_TRUE(SetVideoMode(0x03));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(m.adapter().Dac()[i], text[static_cast<size_t>(i)]) << "entry " << i;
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

// The window at A000h as the sequencer and graphics registers choose it: a
// store at `offset` lands at plane address `address` in the planes of
// `planes` (none: A000h not decoded), and a read gives `read`.
struct MappingCase {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> outw;  // after the mode 13h set
    uint16_t offset;
    uint32_t address;
    uint8_t planes;
    uint8_t read;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class AdapterMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(AdapterMapping, StoresLandAndReadsComeBackAsTheRegistersSay) {
    const MappingCase& c = GetParam();
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    for (const auto& [port, value] : c.outw) pc::PortOutW(port, value);
    pc::Poke(VideoSegment, c.offset, 0x5A);
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(m.adapter().Memory()[pc::PlaneByteIndex(static_cast<uint32_t>(plane), c.address)], (c.planes >> plane) & 1 ? 0x5A : 0) << "plane " << plane;
    }
    EXPECT_EQ(pc::Peek(VideoSegment, c.offset), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Registers, AdapterMapping,
    ::testing::Values(
        MappingCase{"chain4", {}, 0x1235, 0x1234, 0x2, 0x5A},
        MappingCase{"unchained_read_map_3", {{0x3C4, 0x0604}, {0x3C4, 0x0A02}, {0x3CE, 0x0304}}, 100, 100, 0xA, 0x5A},
        MappingCase{"unchained_read_map_0", {{0x3C4, 0x0604}, {0x3C4, 0x0A02}, {0x3CE, 0x0004}}, 100, 100, 0xA, 0},
        MappingCase{"map_a000_128k", {{0x3CE, 0x0106}}, 0x1235, 0x1234, 0x2, 0x5A},
        MappingCase{"map_b000", {{0x3CE, 0x0906}}, 0x1235, 0x1234, 0, 0xFF},
        MappingCase{"map_b800_unchained", {{0x3C4, 0x0604}, {0x3CE, 0x0D06}}, 100, 100, 0, 0xFF},
        MappingCase{"map_back_at_a000", {{0x3CE, 0x0D06}, {0x3CE, 0x0506}}, 0x1235, 0x1234, 0x2, 0x5A},
        // Chain-4 picks the plane from the offset; the map mask still gates it.
        MappingCase{"chain4_plane_closed", {{0x3C4, 0x0102}}, 0x0001, 0x0000, 0, 0},
        MappingCase{"chain4_plane_open", {{0x3C4, 0x0202}}, 0x1235, 0x1234, 0x2, 0x5A},
        MappingCase{"chain4_mask_open_again", {{0x3C4, 0x0102}, {0x3C4, 0x0F02}}, 0x0001, 0x0000, 0x2, 0x5A},
        MappingCase{"chain4_on_under_a_closed_mask", {{0x3C4, 0x0604}, {0x3C4, 0x0102}, {0x3C4, 0x0E04}}, 0x0001,
                    0x0000, 0, 0}),
    [](const ::testing::TestParamInfo<MappingCase>& p) { return std::string(p.param.name); });

// A block move under chain-4 takes the map mask as single stores do.
TEST(Adapter, Chain4BlockMovesHeedTheMapMask) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    pc::PortOutW(0x3C4, 0x0502);  // planes 0 and 2
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    pc::PokeBlock(VideoSegment, 0x100, bytes, sizeof bytes);
    for (uint16_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.adapter().Memory()[0x100 + i], (i % 2 == 0) ? bytes[i] : 0) << "offset " << (0x100 + i);
    }
}

// A fill stores what single stores would: round the end of the segment, on
// the fast path with every plane open and through the map mask without it.
TEST(Adapter, Chain4FillsWrapAndHeedTheMapMask) {
    for (const uint16_t mask : {0x0F02, 0x0502}) {
        TestMachine m;
        ASSERT_TRUE(SetVideoMode(0x13));
        pc::PortOutW(0x3C4, mask);
        pc::PokeFill(VideoSegment, 0xFFFC, 0x5A, 8);
        for (uint16_t i = 0; i < 10; ++i) {
            const uint16_t at = static_cast<uint16_t>(0xFFFC + i);
            const bool open = i < 8 && ((mask >> 8) & (1 << (at & 3))) != 0;
            EXPECT_EQ(m.adapter().Memory()[at], open ? 0x5A : 0) << "mask " << mask << " offset " << at;
        }
    }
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

// Each register read back through its own port after writes to it.
struct PortAccess {
    bool read;  // PortIn, value ignored; else PortOut
    uint16_t port;
    uint8_t value;
};

struct ReadBackCase {
    const char* name;
    std::vector<PortAccess> accesses;  // after the mode 13h set
    uint16_t port;
    uint8_t expected;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class AdapterPorts : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(AdapterPorts, ReadBack) {
    const ReadBackCase& c = GetParam();
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    for (const PortAccess& a : c.accesses) {
        if (a.read) {
            pc::PortIn(a.port);
        } else {
            pc::PortOut(a.port, a.value);
        }
    }
    EXPECT_EQ(pc::PortIn(c.port), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Registers, AdapterPorts,
    ::testing::Values(
        ReadBackCase{"misc_output", {{false, 0x3C2, 0xE3}}, 0x3CC, 0xE3},
        ReadBackCase{"chipset_bank", {{false, 0x3D8, 5}}, 0x3D8, 5},
        ReadBackCase{"sequencer_index_bits_0_2", {{false, 0x3C4, 0x0A}}, 0x3C4, 0x02},
        ReadBackCase{"sequencer_data", {{false, 0x3C4, 0x02}, {false, 0x3C5, 0x03}}, 0x3C5, 0x03},
        ReadBackCase{"graphics_index_bits_0_3", {{false, 0x3CE, 0x15}}, 0x3CE, 0x05},
        ReadBackCase{"graphics_data", {{false, 0x3CE, 0x08}, {false, 0x3CF, 0x0F}}, 0x3CF, 0x0F},
        ReadBackCase{"crtc_index_bits_0_4", {{false, 0x3D4, 0x33}}, 0x3D4, 0x13},
        ReadBackCase{"crtc_data", {{false, 0x3D4, 0x13}, {false, 0x3D5, 0x50}}, 0x3D5, 0x50},
        // Mode 13h has 07h = 1Fh and 00h-07h protected: only bit 4 changes.
        ReadBackCase{"crtc_protect_leaves_line_compare", {{false, 0x3D4, 0x07}, {false, 0x3D5, 0x00}}, 0x3D5, 0x0F},
        ReadBackCase{"dac_pixel_mask", {{false, 0x3C6, 0x0F}}, 0x3C6, 0x0F},
        ReadBackCase{"dac_write_index", {{false, 0x3C8, 9}}, 0x3C8, 9},
        ReadBackCase{"dac_write_index_after_a_triple",
                     {{false, 0x3C8, 9}, {false, 0x3C9, 1}, {false, 0x3C9, 2}, {false, 0x3C9, 3}}, 0x3C8, 10},
        ReadBackCase{"dac_state_reading", {{false, 0x3C7, 0}}, 0x3C7, 0x03},
        ReadBackCase{"dac_state_writing", {{false, 0x3C7, 0}, {false, 0x3C8, 0}}, 0x3C7, 0x00},
        ReadBackCase{"attribute_index_then_data", {{false, 0x3C0, 0x11}, {false, 0x3C0, 0x22}}, 0x3C1, 0x22},
        // The status read sends the flip-flop back to index: 11h is an index again.
        ReadBackCase{"attribute_flip_flop_reset_by_status",
                     {{false, 0x3C0, 0x10}, {true, 0x3DA, 0}, {false, 0x3C0, 0x11}, {false, 0x3C0, 0x22}}, 0x3C1,
                     0x22}),
    [](const ::testing::TestParamInfo<ReadBackCase>& p) { return std::string(p.param.name); });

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

// CRTC registers as scanout reads them: the picture's size, and the pixel
// where a plane byte shows. The CRTC is unlocked (11h = 0Eh) first.
struct CrtcCase {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> crtc;  // index, value
    int width, height;
    int plane;
    uint32_t address;
    int x, y;
};

void PrintTo(const CrtcCase& c, std::ostream* os) { *os << c.name; }

class ScanoutCrtc : public ::testing::TestWithParam<CrtcCase> {};

TEST_P(ScanoutCrtc, GeometryAndAddressing) {
    const CrtcCase& c = GetParam();
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    pc::PortOutW(0x3D4, 0x0E11);
    for (const auto& [index, value] : c.crtc) pc::PortOutW(0x3D4, static_cast<uint16_t>(value << 8 | index));
    m.adapter().MutableMemory()[pc::PlaneByteIndex(static_cast<uint32_t>(c.plane), c.address)] = 0x5A;
    pc::Picture picture;
    ASSERT_TRUE(pc::Scanout(m.adapter(), picture));
    EXPECT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ASSERT_LT(c.x, picture.width);
    EXPECT_EQ(picture.pixels[static_cast<size_t>(c.y) * picture.width + c.x], 0x5A);
}

// Mode 13h: 01h = 4Fh, 07h = 1Fh, 09h = 41h, 12h = 8Fh, 13h = 28h, 14h = 40h, 17h = A3h.
INSTANTIATE_TEST_SUITE_P(
    Registers, ScanoutCrtc,
    ::testing::Values(
        CrtcCase{"mode13h", {}, 320, 200, 1, 4, 5, 0},
        CrtcCase{"start_address_high", {{0x0C, 0x01}}, 320, 200, 2, 1024, 2, 0},
        CrtcCase{"offset_row_pitch", {{0x13, 0x50}}, 320, 200, 0, 640, 0, 1},
        CrtcCase{"max_scan_line_one_line_a_row", {{0x09, 0x40}}, 320, 400, 0, 320, 0, 1},
        CrtcCase{"max_scan_line_double_scan", {{0x09, 0x81}}, 320, 100, 0, 320, 0, 1},
        CrtcCase{"horizontal_display_end", {{0x01, 0x27}}, 160, 200, 3, 156, 159, 0},
        CrtcCase{"vertical_display_end", {{0x12, 0xDF}}, 320, 240, 0, 320, 0, 1},
        CrtcCase{"overflow_bit_1_is_display_end_bit_8", {{0x07, 0x1D}}, 320, 72, 0, 320, 0, 1},
        CrtcCase{"overflow_bit_6_is_display_end_bit_9", {{0x07, 0x5F}}, 320, 456, 0, 320, 0, 1},
        CrtcCase{"word_mode", {{0x14, 0x00}}, 320, 200, 0, 8, 16, 0},
        CrtcCase{"byte_mode", {{0x14, 0x00}, {0x17, 0xE3}}, 320, 200, 0, 8, 32, 0},
        CrtcCase{"double_word_over_byte_mode", {{0x17, 0xE3}}, 320, 200, 0, 8, 8, 0},
        // Start 2000h: address 4000h, and bit 0 from counter bit 13 or 15.
        CrtcCase{"word_mode_wrap_bit_13", {{0x14, 0x00}, {0x17, 0x83}, {0x0C, 0x20}}, 320, 200, 0, 0x4001, 0, 0},
        CrtcCase{"word_mode_wrap_bit_15", {{0x14, 0x00}, {0x0C, 0x20}}, 320, 200, 0, 0x4000, 0, 0},
        // Start 4000h: counter bit 14 rotates into address bit 0, bit 16 wraps away.
        CrtcCase{"double_word_rotation", {{0x0C, 0x40}}, 320, 200, 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<CrtcCase>& p) { return std::string(p.param.name); });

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
