// The window medians at every radius with an interior, whole rows at a time,
// against a plain count of each window's values kept as the window moves one
// pixel along the row: the first and last rows of the interior and one between
// that moves with the radius, on pictures whose medians keep crossing from one
// group of sixteen values to the next; with each copy of the hot loops the
// processor can run.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "filters/grey.h"
#include "filters/passes.h"
#include "filters/window.h"
#include "tests/filters/median_codes.h"
#include "tests/support/oracles.h"

namespace {

// Four side-by-side areas: full-range noise, noise over 12..35 (across the
// values 16 and 32), a diagonal ramp, and a flat 128 with one pixel in ten
// black or white.
void FillCrossing(uint32_t seed) {
    std::mt19937 gen(seed);
    for (int x = 0; x < kGreyWidth; ++x)
        for (int y = 0; y < kGreyHeight; ++y) {
            const uint32_t n = gen();
            uint8_t v = 0;
            if (x < 80)
                v = static_cast<uint8_t>(n);
            else if (x < 160)
                v = static_cast<uint8_t>(12 + n % 24);
            else if (x < 240)
                v = static_cast<uint8_t>(x + 2 * y);
            else
                v = n % 10 == 0 ? (n / 10 % 2 == 0 ? 0 : 255) : 128;
            GreyBuffer[GreyIndex(x, y)] = v;
        }
}

using WindowMediansByCode = vgalab_test::ByMedianCode;

TEST_P(WindowMediansByCode, EveryRadiusMatchesCountedRows) {
    static uint8_t out[kGreyPixels];
    for (uint32_t seed : {1u, 2u}) {
        FillCrossing(seed);
        CopyGreyRows();
        for (int r = 1; HasInterior(r); ++r) {
            WindowMedians(r, out);
            const int last_y = kGreyHeight - 1 - r;
            for (int y : {r, r + (7 * r + 13 * static_cast<int>(seed)) % (last_y - r + 1), last_y}) {
                const std::vector<uint8_t> want = vgalab_test::CountedRowMedians(GreyBuffer, r, y);
                for (int x = r; x < kGreyWidth - r; ++x)
                    ASSERT_EQ(out[RowIndex(x, y)], want[static_cast<size_t>(x)])
                        << "seed " << seed << ", r=" << r << " at (" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, WindowMediansByCode, vgalab_test::kMedianCodes, vgalab_test::MedianCodeName);

}  // namespace
