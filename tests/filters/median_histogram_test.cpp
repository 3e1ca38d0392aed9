// The sliding-histogram medians on every interior row, on pictures whose
// medians sit in the lowest and highest groups of sixteen values and on their
// edges (0, 15, 16, 240, 255), where the group a median is in is found from
// the counts below it rather than searched for; at radius 4, the largest the
// merges of sorted columns take, beside them, and at radius 1, whose rows go in
// pairs; with each copy of the hot loops the processor can run.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "filters/grey.h"
#include "filters/window.h"
#include "tests/filters/median_codes.h"
#include "tests/support/oracles.h"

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

using HistogramMedians = vgalab_test::ByMedianCode;

TEST_P(HistogramMedians, EveryRowOfEdgeGroupPictures) {
    static uint8_t out[kGreyPixels];
    std::mt19937 gen(7);
    for (const Picture& picture : kPictures) {
        for (int y = 0; y < kGreyHeight; ++y)
            for (int x = 0; x < kGreyWidth; ++x) GreyBuffer[GreyIndex(x, y)] = picture.value(gen(), x, y);
        CopyGreyRows();
        for (int r : {1, 4, 5, 6, 11, 40, 99}) {
            WindowMedians(r, out);
            for (int y = r; y < kGreyHeight - r; ++y) {
                const std::vector<uint8_t> want = vgalab_test::CountedRowMedians(GreyBuffer, r, y);
                for (int x = r; x < kGreyWidth - r; ++x)
                    ASSERT_EQ(out[RowIndex(x, y)], want[static_cast<size_t>(x)])
                        << picture.name << ", r=" << r << " at (" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, HistogramMedians, vgalab_test::kMedianCodes, vgalab_test::MedianCodeName);

}  // namespace
