/*
 * Reads the mode 13h screen through the video segment with one Peek a byte, so the tests see what
 * a program would read there.
 */
#include "tests/support/screen.h"

#include "platform/pc.h"

namespace vgalab_test {
namespace {

// 64000 fits in 16 bits, so the uint16_t loop counters reach it without wrapping.
constexpr uint16_t kScreenBytes = pc::kMode13Width * pc::kMode13Height;

}  // namespace

std::vector<uint8_t> Mode13Screen() {
    std::vector<uint8_t> screen(kScreenBytes);
    for (uint16_t offset = 0; offset < kScreenBytes; ++offset) screen[offset] = pc::Peek(pc::kVideoSegment, offset);
    return screen;
}

std::vector<int> LitOffsets() {
    std::vector<int> lit;
    for (uint16_t offset = 0; offset < kScreenBytes; ++offset)
        if (pc::Peek(pc::kVideoSegment, offset) != 0) lit.push_back(offset);
    return lit;
}

}  // namespace vgalab_test
