// Oracles the tests of several folders share, written from the definitions
// rather than from the code under test: the luminance in whole numbers, and
// the median of a window by counting its values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "filters/grey.h"

namespace vgalab_test {

// (299 R + 587 G + 114 B) / 1000 to the nearest integer; -1 on an exact half,
// where the side the real arithmetic takes is left open.
inline int ExactLuminance(int red, int green, int blue) {
    const int thousandths = 299 * red + 587 * green + 114 * blue;
    if (thousandths % 1000 == 500) return -1;
    return (thousandths + 500) / 1000;
}
// Red, green, blue in that order.
inline int ExactLuminance(const uint8_t (&rgb)[3]) { return ExactLuminance(rgb[0], rgb[1], rgb[2]); }

// The median from a count of a window's 256 values, below being how many of
// them lie under it ((n - 1) / 2 for n values).
inline uint8_t MedianOfCounts(const std::array<int, 256>& count, int below) {
    int v = 0;
    for (int seen = count[0]; seen <= below; seen += count[static_cast<size_t>(++v)]) {}
    return static_cast<uint8_t>(v);
}

// The medians of the interior of row y at radius r of a grey picture
// ([GreyIndex(x, y)]), one window's count moved a pixel at a time; the entries
// outside the interior are 0.
inline std::vector<uint8_t> CountedRowMedians(const uint8_t* grey, int r, int y) {
    const int side = 2 * r + 1;
    const int below = (side * side - 1) / 2;
    std::array<int, 256> count{};
    auto column = [&](int x, int add) {
        for (int wy = y - r; wy <= y + r; ++wy) count[grey[GreyIndex(x, wy)]] += add;
    };
    std::vector<uint8_t> medians(kGreyWidth);
    for (int x = 0; x < side; ++x) column(x, 1);
    for (int x = r; x < kGreyWidth - r; ++x) {
        if (x > r) {
            column(x - r - 1, -1);
            column(x + r, 1);
        }
        medians[static_cast<size_t>(x)] = MedianOfCounts(count, below);
    }
    return medians;
}

}  // namespace vgalab_test
