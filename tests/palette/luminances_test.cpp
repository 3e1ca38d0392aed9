// The side-by-side luminances against one Luminance at a time, for every
// colour, the exact halves (where the real type's rounding decides) included,
// in runs of every length up to a row, so each partial group of lanes shows.
#include <vector>

#include <gtest/gtest.h>

#include "palette/luminance.h"

namespace {

TEST(Luminances, EveryColourAsOneAtATime) {
    constexpr int kColours = 1 << 24;
    std::vector<uint8_t> red(kColours), green(kColours), blue(kColours), grey(kColours + 1);
    for (int c = 0; c < kColours; ++c) {
        red[static_cast<size_t>(c)] = static_cast<uint8_t>(c >> 16);
        green[static_cast<size_t>(c)] = static_cast<uint8_t>(c >> 8);
        blue[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
    }
    grey[kColours] = 0xA5;  // past the last run: left alone
    for (int at = 0, count = 1; at < kColours; at += count, count = count % 320 + 1) {
        if (count > kColours - at) count = kColours - at;
        Luminances(&red[static_cast<size_t>(at)], &green[static_cast<size_t>(at)], &blue[static_cast<size_t>(at)],
                   &grey[static_cast<size_t>(at)], count);
    }
    for (int c = 0; c < kColours; ++c) {
        const size_t i = static_cast<size_t>(c);
        const uint8_t one_at_a_time = Luminance(red[i], green[i], blue[i]);
        if (grey[i] == one_at_a_time) continue;  // GoogleTest's assertion costs more than the check
        ASSERT_EQ(grey[i], one_at_a_time) << int{red[i]} << "," << int{green[i]} << "," << int{blue[i]};
    }
    EXPECT_EQ(grey[kColours], 0xA5);
}

}  // namespace
