// A test run with each copy of the medians' hot loops the processor has: the
// suite is instantiated over MedianCode, and skips a copy it lacks.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "filters/rank_parts.h"

namespace vgalab_test {

class ByMedianCode : public testing::TestWithParam<MedianCode> {
protected:
    void SetUp() override {
        if (!PinMedianCode(GetParam())) GTEST_SKIP() << "the processor lacks this copy";
    }
    void TearDown() override { PinMedianCode(widest_); }

private:
    MedianCode widest_ = MedianCodeInUse();
};

inline const auto kMedianCodes =
    testing::Values(MedianCode::kPortable, MedianCode::kAvx2, MedianCode::kAvx512);

inline std::string MedianCodeName(const testing::TestParamInfo<MedianCode>& param) {
    switch (param.param) {
        case MedianCode::kPortable: return "Portable";
        case MedianCode::kAvx2: return "Avx2";
        case MedianCode::kAvx512: return "Avx512";
    }
    return "Unknown";
}

}  // namespace vgalab_test
