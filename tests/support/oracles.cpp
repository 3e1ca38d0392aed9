/*
 * Works out expected values the slow, plain way, in whole numbers. CountedRowMedians keeps a
 * histogram of the window as it slides along a row, and MedianOfCounts reads each median from it.
 */
#include "tests/support/oracles.h"

#include <cstddef>

#include "filters/grey.h"

namespace vgalab_test {

int ExactLuminance(int red, int green, int blue) {
    const int thousandths = 299 * red + 587 * green + 114 * blue;
    // Blue 250 alone gives 28500, an exact half, so -1; red 255 alone gives 76245, so 76.
    if (thousandths % 1000 == 500) return -1;
    return (thousandths + 500) / 1000;
}

uint8_t MedianOfCounts(const std::array<int, 256>& count, int below) {
    int v = 0;
    // Stops at the first value whose running total exceeds below. The counts must add up to more
    // than below, or v runs past 255.
    for (int seen = count[0]; seen <= below; seen += count[static_cast<size_t>(++v)]) {}
    return static_cast<uint8_t>(v);
}

std::vector<uint8_t> CountedRowMedians(const uint8_t* grey, int r, int y) {
    const int side = 2 * r + 1;
    const int below = (side * side - 1) / 2;
    std::array<int, 256> count{};
    auto column = [&](int x, int add) {
        for (int wy = y - r; wy <= y + r; ++wy) count[grey[GreyIndex(x, wy)]] += add;
    };
    std::vector<uint8_t> medians(kGreyWidth);
    for (int x = 0; x < side; ++x) column(x, 1);
    for (int x = r; x < kGreyWidth - r; ++x) {
        // The first window, columns 0 to 2r, is already counted.
        if (x > r) {
            column(x - r - 1, -1);
            column(x + r, 1);
        }
        medians[static_cast<size_t>(x)] = MedianOfCounts(count, below);
    }
    return medians;
}

}  // namespace vgalab_test
