// PutPixel at the edges of its common case: a pixel is the window move to
// bits 16-23 of y * BytesPerScanLine + x (when that bank is not the current
// one) and then a store at the low 16 bits, whatever the coordinates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

using vgalab_test::Memory;
using vgalab_test::TestMachine;

struct Pixel {
    int16_t x, y;
    uint8_t colour;
};

struct EdgeCase {
    const char* name;
    uint16_t mode;
    Memory memory;
    int forced_bank;  // CurrentBank set directly before the pixels; -1: left alone
    std::vector<Pixel> pixels;
};

// The pixel spelt out step by step, as the oracle.
void StepByStep(const Pixel& p) {
    const uint32_t offset = static_cast<uint32_t>(p.y * ModeInfoBlock.BytesPerScanLine + p.x);
    const uint8_t bank = static_cast<uint8_t>((offset >> 16) & 0xFF);
    if (bank != CurrentBank) MoveToBank(bank);
    pc::Poke(VideoSegment, static_cast<uint16_t>(offset & 0xFFFF), p.colour);
}

TEST(PixelEdges, PutPixelIsTheWindowMoveAndTheStore) {
    const std::vector<EdgeCase> cases = {
        // 640 bytes a line: offset 65535 is the last byte of bank 0, 65536 the first of bank 1.
        {"bank edge", 0x101, Memory::Chained, -1, {{255, 102, 1}, {256, 102, 2}, {255, 102, 3}, {639, 479, 4}}},
        // 26215 * 640 + 0x180 = 0x1000300: bits 16-23 are bank 0 again.
        {"bits above 23", 0x101, Memory::Chained, -1, {{0x180, 26215, 5}, {0x80, 26317, 6}, {0x180, 26215, 7}}},
        {"negative row", 0x101, Memory::Chained, -1, {{10, 0, 8}, {0, -1, 9}, {1, -1, 10}, {10, 0, 11}}},
        {"bank beyond a byte", 0x101, Memory::Chained, 256, {{3, 0, 12}, {4, 0, 13}}},
        {"chain-4 corners", 0x13, Memory::Chained, -1, {{0, 0, 14}, {319, 199, 15}, {3, 0, 16}, {4, 0, 17}}},
        {"planar", 0x13, Memory::Unchained, -1, {{0, 0, 18}, {5, 1, 19}, {319, 199, 20}}},
    };
    for (const EdgeCase& c : cases) {
        std::vector<uint8_t> memory[2];
        std::vector<std::string> trace[2];
        uint16_t bank[2] = {};
        for (int way = 0; way < 2; ++way) {
            TestMachine m("svga", true);
            ASSERT_TRUE(SetVideoMode(c.mode));
            if (c.memory == Memory::Unchained) pc::PortOutW(0x3C4, 0x0604);
            if (c.forced_bank >= 0) CurrentBank = static_cast<uint16_t>(c.forced_bank);
            for (const Pixel& p : c.pixels) {
                if (way == 0) {
                    PutPixel(p.x, p.y, p.colour);
                } else {
                    StepByStep(p);
                }
            }
            memory[way].assign(m.adapter().Memory(), m.adapter().Memory() + pc::Adapter::kMemoryBytes);
            trace[way] = m.Trace();
            bank[way] = CurrentBank;
        }
        EXPECT_EQ(trace[0], trace[1]) << c.name;
        EXPECT_TRUE(memory[0] == memory[1]) << c.name;
        EXPECT_EQ(bank[0], bank[1]) << c.name;
    }
}

// Independent of the oracle: where the far-off pixels of the table land.
TEST(PixelEdges, BitsAbove23DoNotMoveTheWindow) {
    TestMachine m("svga", true);
    ASSERT_TRUE(SetVideoMode(0x101));
    PutPixel(0x180, 26215, 5);  // 0x1000300
    EXPECT_EQ(CurrentBank, 0);
    EXPECT_EQ(m.adapter().Memory()[0x300], 5);
    PutPixel(0x80, 26317, 6);  // 26317 * 640 + 0x80 = 0x1010100: bank 1, offset 100h
    EXPECT_EQ(CurrentBank, 1);
    EXPECT_EQ(m.adapter().Memory()[0x10100], 6);
}

}  // namespace
