// The sliding-histogram medians on every interior row, on pictures whose
// medians sit in the lowest and highest groups of sixteen values and on their
// edges (0, 15, 16, 240, 255), where the group a median is in is found from
// the counts below it rather than searched for.
#include <array>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "filters/grey.h"
#include "filters/window.h"

namespace {

struct Picture {
    const char* name;
    uint8_t (*value)(uint32_t noise, int x, int y);
};

const Picture kPictures[] = {
    // Dark noise: medians wander over 0..31, in and out of the lowest group.
    {"dark", [](uint32_t n, int, int) { return static_cast<uint8_t>(n % 32); }},
    // Bright noise: medians over 224..255, up to the highest value.
    {"bright", [](uint32_t n, int, int) { return static_cast<uint8_t>(224 + n % 32); }},
    // Bands of the edge values, a few rows and columns each, over a little noise.
    {"edges", [](uint32_t n, int x, int y) {
         static constexpr std::array<uint8_t, 6> kEdges = {0, 15, 16, 239, 240, 255};
         const uint8_t band = kEdges[static_cast<size_t>((x / 7 + y / 5) % 6)];
         return n % 5 == 0 ? static_cast<uint8_t>(n >> 8) : band;
     }},
};

// The median of the window at (x, y), from a count of its 256 values.
uint8_t CountedMedian(const std::array<int, 256>& count, int middle) {
    int v = 0;
    for (int seen = count[0]; seen <= middle; seen += count[static_cast<size_t>(++v)]) {}
    return static_cast<uint8_t>(v);
}

TEST(HistogramMedians, EveryRowOfEdgeGroupPictures) {
    static uint8_t out[kGreyPixels];
    std::mt19937 gen(7);
    for (const Picture& picture : kPictures) {
        for (int y = 0; y < kGreyHeight; ++y)
            for (int x = 0; x < kGreyWidth; ++x) GreyBuffer[GreyIndex(x, y)] = picture.value(gen(), x, y);
        CopyGreyRows();
        for (int r : {4, 6, 11, 40, 99}) {
            WindowMedians(r, out);
            const int side = 2 * r + 1, middle = (side * side - 1) / 2;
            for (int y = r; y < kGreyHeight - r; ++y) {
                std::array<int, 256> count{};
                auto column = [&](int x, int add) {
                    for (int wy = y - r; wy <= y + r; ++wy) count[GreyBuffer[GreyIndex(x, wy)]] += add;
                };
                for (int x = 0; x < side; ++x) column(x, 1);
                for (int x = r; x < kGreyWidth - r; ++x) {
                    if (x > r) {
                        column(x - r - 1, -1);
                        column(x + r, 1);
                    }
                    ASSERT_EQ(out[RowIndex(x, y)], CountedMedian(count, middle))
                        << picture.name << ", r=" << r << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace
