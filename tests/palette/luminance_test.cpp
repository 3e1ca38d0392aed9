/*
 * Checks Luminance in two passes: first six colours with stated results, then a grid of 52 x 86 x
 * 37 colours compared with ExactLuminance. A negative value from that oracle marks a colour it
 * leaves undecided, and the loop passes over it.
 */
#include <gtest/gtest.h>

#include "palette/image_frame.h"
#include "tests/support/oracles.h"

namespace {

TEST(Luminance, WorkedFiguresAndRange) {
    struct Case {
        uint8_t r, g, b, luminance;
    };
    for (const Case& c : {Case{255, 0, 0, 76}, Case{0, 255, 0, 150}, Case{0, 0, 255, 29}, Case{255, 255, 255, 255},
                          Case{0, 0, 0, 0}, Case{128, 128, 128, 128}}) {
        EXPECT_EQ(Luminance(c.r, c.g, c.b), c.luminance) << int{c.r} << "," << int{c.g} << "," << int{c.b};
    }
    // Away from exact halves the result is the nearest integer of the exact sum.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const int expected = vgalab_test::ExactLuminance(r, g, b);
                if (expected < 0) continue;
                ASSERT_EQ(Luminance(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)),
                          expected);
            }
}

}  // namespace
