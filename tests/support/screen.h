// Mode 13h's screen as a program reads it at A000:0000, for tests that compare
// whole screens thousands of times: optimised in every build, as the oracles.
#pragma once

#include <cstdint>
#include <vector>

namespace vgalab_test {

// The 64000 bytes, [y * 320 + x].
std::vector<uint8_t> Mode13Screen();
// The offsets y * 320 + x of the pixels that are not 0, in order.
std::vector<int> LitOffsets();

}  // namespace vgalab_test
