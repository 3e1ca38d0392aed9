// Oracles the tests of several folders share, written from the definitions
// rather than from the code under test: the luminance in whole numbers, and
// the median of a window by counting its values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vgalab_test {

// (299 R + 587 G + 114 B) / 1000 to the nearest integer; -1 on an exact half,
// where the side the real arithmetic takes is left open.
int ExactLuminance(int red, int green, int blue);
// Red, green, blue in that order.
inline int ExactLuminance(const uint8_t (&rgb)[3]) { return ExactLuminance(rgb[0], rgb[1], rgb[2]); }

// The median from a count of a window's 256 values, below being how many of
// them lie under it ((n - 1) / 2 for n values).
uint8_t MedianOfCounts(const std::array<int, 256>& count, int below);

// The medians of the interior of row y at radius r of a grey picture
// ([GreyIndex(x, y)]), one window's count moved a pixel at a time; the entries
// outside the interior are 0.
std::vector<uint8_t> CountedRowMedians(const uint8_t* grey, int r, int y);

}  // namespace vgalab_test
