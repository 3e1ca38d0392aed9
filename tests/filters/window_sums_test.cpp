// The means' rounding on its own, at the sums where the rounded mean steps
// from one value to the next, for every window size; the whole passes cannot
// reach most of these sums on a 320 x 200 picture.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "filters/window.h"
#include "platform/real.h"

namespace {

TEST(WindowMeansOfSums, RoundAsTheRealTypeAtEveryStepAndRadius) {
    for (int r = 0; r <= 99; ++r) {
        const int32_t n = (2 * r + 1) * (2 * r + 1);
        std::vector<int32_t> sums;
        for (int32_t k = 0; k <= 255; ++k) {
            // Either side of k (an exact mean) and either side of k + 1/2.
            for (int32_t d : {-1, 0, 1, (n - 1) / 2, (n + 1) / 2}) {
                const int32_t s = k * n + d;
                if (s >= 0 && s <= 255 * n) sums.push_back(s);
            }
        }
        sums.push_back(255 * n);
        std::vector<uint8_t> got(sums.size());
        WindowMeansOfSums(r, sums.data(), static_cast<int>(sums.size()), got.data());
        for (size_t i = 0; i < sums.size(); ++i) {
            const int32_t expected = pc::Round(pc::Real(sums[i]) / pc::Real(n));
            ASSERT_EQ(int{got[i]}, expected) << "r=" << r << " sum=" << sums[i];
        }
    }
}

}  // namespace
