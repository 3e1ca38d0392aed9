// The 40-bit real type: one correct rounding per operation, and the figures
// the programs' arithmetic rests on.
#include "platform/real.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/machine.h"

namespace {

using pc::Real;

TEST(Real, StepOfOneHundredthAndItsSum) {
    const Real step = Real::Literal("0.01");
    EXPECT_DOUBLE_EQ(step.ToDouble(), 0.010000000000005116);
    EXPECT_NEAR(step.ToDouble(), 0.010000000000005116, 5e-19);
    Real v = 1;
    for (int i = 0; i < 100; ++i) v -= step;
    EXPECT_LT(v.ToDouble(), 0.0);
    EXPECT_NEAR(v.ToDouble(), -1.6e-11, 0.1e-11);
}

TEST(Real, EveryResultHasFortySignificantBits) {
    // 1 + 2^-40 lies halfway between two reals: ties go to even (1).
    EXPECT_EQ((Real(1) + Real::FromDouble(std::ldexp(1.0, -40))).ToDouble(), 1.0);
    // Just above the midpoint rounds up, although a double would keep both.
    const Real above = Real::FromDouble(std::ldexp(1.0, -40) + std::ldexp(1.0, -60));
    EXPECT_EQ((Real(1) + above).ToDouble(), 1.0 + std::ldexp(1.0, -39));
    // 1/3 to 40 bits.
    const double third = (Real(1) / Real(3)).ToDouble();
    EXPECT_EQ(third, std::ldexp(std::nearbyint(std::ldexp(1.0 / 3.0, 41)), -41));
    // Integers beyond 40 bits are rounded.
    EXPECT_EQ(Real(uint32_t{4294967295u}).ToDouble(), 4294967295.0);
}

TEST(Real, RoundHalvesAwayFromZeroAndTruncTowardZero) {
    struct Case {
        double value;
        int32_t round, trunc;
    };
    for (const Case& c : {Case{2.5, 3, 2}, Case{-2.5, -3, -2}, Case{0.49999, 0, 0}, Case{-0.5, -1, 0},
                          Case{76.245, 76, 76}, Case{149.685, 150, 149}}) {
        EXPECT_EQ(pc::Round(Real::FromDouble(c.value)), c.round) << c.value;
        EXPECT_EQ(pc::Trunc(Real::FromDouble(c.value)), c.trunc) << c.value;
    }
}

TEST(Real, ErrorsEndTheProgramWithTheirRunTimeCodes) {
    vgalab_test::TestMachine machine;
    auto code_of = [](auto&& f) {
        try {
            f();
        } catch (const pc::ProgramEnd& end) {
            return end.exit_code;
        }
        return -1;
    };
    EXPECT_EQ(code_of([] { (void)(Real(1) / Real(0)); }), 200);
    EXPECT_EQ(code_of([] { (void)(Real::FromDouble(1e38) * Real(10)); }), 205);
    EXPECT_EQ(code_of([] { (void)pc::Round(Real::FromDouble(3e9)); }), 207);
    EXPECT_EQ(Real::FromDouble(1e-39).ToDouble(), 0.0);  // underflow is zero, not an error
}

}  // namespace
