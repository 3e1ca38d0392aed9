#include "tests/support/screen.h"

#include "platform/pc.h"

namespace vgalab_test {

std::vector<uint8_t> Mode13Screen() {
    std::vector<uint8_t> screen(64000);
    for (uint16_t offset = 0; offset < 64000; ++offset) screen[offset] = pc::Peek(pc::kVideoSegment, offset);
    return screen;
}

std::vector<int> LitOffsets() {
    std::vector<int> lit;
    for (uint16_t offset = 0; offset < 64000; ++offset)
        if (pc::Peek(pc::kVideoSegment, offset) != 0) lit.push_back(offset);
    return lit;
}

}  // namespace vgalab_test
