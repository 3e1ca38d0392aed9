// The 40-bit real type: one correct rounding per operation, and the figures
// the programs' arithmetic rests on. The operations round on the bit pattern
// inline; they are checked bit for bit against the rounding as first written
// (frexp, ldexp, nearbyint), kept here as the oracle.
#include "platform/real.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// The rounding as first written: the oracle.
double OracleRoundTo40Bits(double v, double err) {
    if (v == 0.0 || !std::isfinite(v)) return v;
    int exp = 0;
    double m = std::frexp(v, &exp);
    double scaled = std::ldexp(m, 40);
    double floor_part = std::floor(scaled);
    double frac = scaled - floor_part;
    double rounded;
    if (frac == 0.5 && err != 0.0) {
        rounded = err > 0.0 ? floor_part + 1.0 : floor_part;
    } else {
        rounded = std::nearbyint(scaled);
    }
    return std::ldexp(rounded, exp - 40);
}

// A result's bits, or the run-time error that ended the program instead.
struct Outcome {
    uint64_t bits = 0;
    int error = 0;
    bool operator==(const Outcome&) const = default;
};

std::string Show(const Outcome& o) {
    char text[64];
    if (o.error != 0) std::snprintf(text, sizeof text, "error %d", o.error);
    else std::snprintf(text, sizeof text, "%a", std::bit_cast<double>(o.bits));
    return text;
}

// The first code's largest real was written as 1.7014118346015974e38, one
// 40-bit step below the (2 - 2^-39) * 2^126 its comment named: the oracle
// takes the named one, the largest real below 2^127.
Outcome OracleRange(double v) {
    if (std::fabs(v) > 0x1.fffffffffep+126) return {0, 205};
    if (std::fabs(v) < 2.9387358770557188e-39) return {Bits(0.0), 0};
    return {Bits(v), 0};
}

// A double result and its exact error, as the first operations worked them out.
struct Exact {
    double v, err;
};
Exact ExactSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
Exact ExactProduct(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}
Exact ExactQuotient(double a, double b) {
    const double q = a / b;
    const double rem = std::fma(-q, b, a);
    return {q, b > 0.0 ? rem : -rem};
}
Outcome Oracle(Exact e) { return OracleRange(OracleRoundTo40Bits(e.v, e.err)); }
Outcome OracleToInt(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return {0, 207};
    return {static_cast<uint32_t>(static_cast<int32_t>(v)), 0};
}

template <typename F>
Outcome Caught(F f) {
    try {
        const auto r = f();
        if constexpr (std::is_same_v<decltype(r), const Real>) return {Bits(r.ToDouble()), 0};
        else return {static_cast<uint32_t>(r), 0};
    } catch (const pc::ProgramEnd& end) {
        return {0, end.exit_code};
    }
}

// A real holding exactly v, -0 included (FromDouble, as every operation, gives +0).
Real Hold(double v) { return v == 0.0 && std::signbit(v) ? -Real(0) : Real::FromDouble(v); }

// Run-time errors print a line each, thousands here: the stream goes to
// /dev/null (glibc lets stderr be set); the sanitizers write to fd 2 itself,
// so their reports still show.
class QuietRuntimeErrors {
public:
    QuietRuntimeErrors() : saved_(stderr), null_(std::fopen("/dev/null", "w")) {
        if (null_) stderr = null_;
    }
    ~QuietRuntimeErrors() {
        stderr = saved_;
        if (null_) std::fclose(null_);
    }
    QuietRuntimeErrors(const QuietRuntimeErrors&) = delete;
    QuietRuntimeErrors& operator=(const QuietRuntimeErrors&) = delete;

private:
    FILE* saved_;
    FILE* null_;
};

// Reals of every kind the programs and the range edges give.
class Operands {
public:
    double Next() {
        const uint64_t top = uint64_t{1} << 39;
        double v = 0.0;
        switch (gen_() % 20) {
            case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
                v = Make(Mantissa(), Uniform(-6, 8));
                break;
            case 8:
                v = Make(Mantissa(), Uniform(-128, 126));
                break;
            case 9: {  // the range limits, and all-ones or power-of-two mantissas there
                const uint64_t m = Coin() ? Mantissa() : Coin() ? top + Uniform(0, 3) : 2 * top - 1 - Uniform(0, 3);
                v = Make(m, Coin() ? Uniform(-128, -124) : Uniform(122, 126));
                break;
            }
            case 10: case 11: case 12: case 13:
                v = static_cast<double>(Uniform(-1000, 1000));
                break;
            case 14: case 15: {  // a few significant bits
                const int k = static_cast<int>(Uniform(1, 13));
                v = Make((top | (gen_() & (top - 1))) >> (40 - k) << (40 - k), Uniform(-10, 10));
                break;
            }
            case 16:
                v = Make(Coin() ? top + Uniform(0, 3) : 2 * top - 1 - Uniform(0, 3), Uniform(-10, 10));
                break;
            case 17: case 18:  // near one
                v = Make(Coin() ? top + Uniform(0, 2000) : 2 * top - 1 - Uniform(0, 2000), Uniform(-1, 0));
                break;
            default:
                v = Coin() ? 0.0 : Make(Mantissa(), Uniform(-6, 8));
                break;
        }
        return Coin() ? -v : v;
    }
    // Pairs whose sum is a midpoint, exactly or with an error of either sign.
    std::pair<double, double> SumOnMidpoint() {
        const int e = Uniform(-40, 100);
        const double a = Make(Mantissa(), e);
        const int s = Uniform(14, 39);
        const int64_t j = Uniform(-(int64_t{1} << (s - 13)) + 1, (int64_t{1} << (s - 13)) - 1);
        const double b = std::ldexp(static_cast<double>((int64_t{1} << s) + j), e - 40 - s);
        const double sa = Coin() ? -a : a, sb = Coin() ? -b : b;
        return Coin() ? std::pair{sa, sb} : std::pair{sb, sa};
    }
    // Pairs whose product is a midpoint: A * B = 2^79 + ... with the low 40
    // bits 2^39 + d, d small, so the double product is the midpoint.
    std::pair<double, double> ProductOnMidpoint() {
        for (;;) {
            const uint64_t a = Mantissa() | 1;
            const uint64_t low = ((uint64_t{1} << 39) + Uniform(-(1 << 25), 1 << 25)) & kLow40;
            const uint64_t b = (low * Inverse(a)) & kLow40;
            const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
            if (b < (uint64_t{1} << 39) || product >> 79 == 0) continue;
            return Signed(Make(a, Uniform(-20, 20)), Make(b, Uniform(-20, 20)));
        }
    }
    // Pairs whose quotient lies just off a midpoint M / 2^41: A * 2^41 = M * B - r.
    std::pair<double, double> QuotientOnMidpoint() {
        for (;;) {
            const uint64_t b = Mantissa() | 1;
            const int64_t r = Uniform(-(1 << 24), 1 << 24) * 2 + 1;
            const uint64_t m = (static_cast<uint64_t>(r) * Inverse(b)) & ((uint64_t{1} << 41) - 1);
            if (m < (uint64_t{1} << 40)) continue;
            const unsigned __int128 a =
                (static_cast<unsigned __int128>(m) * b - static_cast<unsigned __int128>(r)) >> 41;
            return Signed(std::ldexp(static_cast<double>(a), Uniform(-20, 20)), Make(b, Uniform(-20, 20)));
        }
    }
    // Any double near the range, with bits below the 40, or on a midpoint.
    double AnyDouble() {
        uint64_t bits = gen_();
        const uint64_t exponent = gen_() % 8 != 0 ? Uniform(1023 - 135, 1023 + 130) : gen_() % 2048;
        bits = (bits & ~(uint64_t{0x7FF} << 52)) | (exponent << 52);
        if (Coin()) bits = (bits & ~uint64_t{0x1FFF}) | 0x1000;
        return std::bit_cast<double>(bits);
    }
    int64_t Uniform(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(gen_() % static_cast<uint64_t>(hi - lo + 1));
    }

private:
    static constexpr uint64_t kLow40 = (uint64_t{1} << 40) - 1;
    uint64_t Mantissa() { return (uint64_t{1} << 39) | (gen_() & ((uint64_t{1} << 39) - 1)); }
    static double Make(uint64_t mantissa, int64_t exp) {
        return std::ldexp(static_cast<double>(mantissa), static_cast<int>(exp - 39));
    }
    bool Coin() { return (gen_() & 1) != 0; }
    std::pair<double, double> Signed(double a, double b) { return {Coin() ? -a : a, Coin() ? -b : b}; }
    // The inverse of an odd number modulo 2^64 (so modulo every power of two).
    static uint64_t Inverse(uint64_t odd) {
        uint64_t x = odd;  // right to 3 bits
        for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
        return x;
    }
    std::mt19937_64 gen_{20240531};
};

// Where the oracle's double result lies: 0 off a midpoint, else 1 exactly on
// it, 2 with the exact value past it, 3 short of it.
int MidpointKind(Exact e) {
    const uint64_t magnitude = Bits(e.v) & ~(uint64_t{1} << 63);
    if (magnitude < (uint64_t{1} << 52) || (magnitude & 0x1FFF) != 0x1000) return 0;
    if (e.err == 0.0) return 1;
    return std::signbit(e.err) == std::signbit(e.v) ? 2 : 3;
}

TEST(Real, RoundingMatchesTheOracleOnEveryPatternOfTheDroppedBits) {
    std::mt19937_64 gen(7);
    std::vector<uint64_t> heads;  // the bits above the 13 dropped
    for (uint64_t exponent : {1, 1023 - 128, 1023, 1023 + 126, 2046}) {
        for (uint64_t fraction : {uint64_t{0}, uint64_t{0x2000}, (uint64_t{1} << 52) - 0x2000,
                                  gen() & ((uint64_t{1} << 52) - 0x2000)})
            heads.push_back((exponent << 52) | fraction);
    }
    // Subnormals: the 40 bits start lower and lower.
    for (int lead : {0, 25, 39, 40, 46, 51})
        heads.push_back((gen() | (uint64_t{1} << lead)) & ((uint64_t{2} << lead) - 1) & ~uint64_t{0x1FFF});
    int mismatches = 0;
    for (uint64_t head : heads) {
        for (uint64_t low = 0; low <= 0x1FFF; ++low) {
            for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63}) {
                const double v = std::bit_cast<double>(sign | head | low);
                for (double err : {0.0, -0.0, v * 0x1p-60, -v * 0x1p-60}) {
                    if (Bits(pc::RoundTo40Bits(v, err)) != Bits(OracleRoundTo40Bits(v, err)) && ++mismatches <= 10)
                        ADD_FAILURE() << std::hexfloat << v << " err " << err << ": " << pc::RoundTo40Bits(v, err)
                                      << ", the oracle " << OracleRoundTo40Bits(v, err);
                }
            }
        }
    }
    // Subnormal midpoints at each place the rounding falls.
    for (int lead = 40; lead < 52; ++lead) {
        const uint64_t half = uint64_t{1} << (lead - 40);
        for (int i = 0; i < 200; ++i) {
            const uint64_t bits =
                ((gen() | (uint64_t{1} << lead)) & ((uint64_t{2} << lead) - 1) & ~(2 * half - 1)) | half;
            for (double err : {0.0, 0x1p-1074, -0x1p-1074}) {
                const double v = std::bit_cast<double>(bits);
                EXPECT_EQ(Bits(pc::RoundTo40Bits(v, err)), Bits(OracleRoundTo40Bits(v, err))) << std::hexfloat << v;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    const double inf = HUGE_VAL;
    EXPECT_EQ(pc::RoundTo40Bits(inf, 0.0), inf);
    EXPECT_EQ(pc::RoundTo40Bits(-inf, 0.0), -inf);
    EXPECT_EQ(Bits(pc::RoundTo40Bits(std::nan(""), 0.0)), Bits(std::nan("")));
    EXPECT_EQ(Bits(pc::RoundTo40Bits(-0.0, 0.0)), Bits(-0.0));
}

TEST(Real, OperationsMatchTheOracleBitForBit) {
    vgalab_test::TestMachine machine;
    QuietRuntimeErrors quiet;
    Operands operands;
    int mismatches = 0;

    auto check = [&](const char* what, double a, double b, Outcome got, Outcome want) {
        if (got != want && ++mismatches <= 20)
            ADD_FAILURE() << what << " " << std::hexfloat << a << ", " << b << ": " << Show(got) << ", the oracle "
                          << Show(want);
    };
    int kinds[3][4] = {};  // sum, product, quotient by MidpointKind
    auto binary = [&](double a, double b) {
        const Real x = Hold(a), y = Hold(b);
        ASSERT_EQ(Bits(x.ToDouble()), Bits(a));
        ASSERT_EQ(Bits(y.ToDouble()), Bits(b));
        ++kinds[0][MidpointKind(ExactSum(a, b))];
        ++kinds[1][MidpointKind(ExactProduct(a, b))];
        if (b != 0.0) ++kinds[2][MidpointKind(ExactQuotient(a, b))];
        check("+", a, b, Caught([&] { return x + y; }), Oracle(ExactSum(a, b)));
        check("-", a, b, Caught([&] { return x - y; }), Oracle(ExactSum(a, -b)));
        check("*", a, b, Caught([&] { return x * y; }), Oracle(ExactProduct(a, b)));
        check("/", a, b, Caught([&] { return x / y; }),
              b == 0.0 ? Outcome{0, 200} : Oracle(ExactQuotient(a, b)));
        if (std::fabs(a) < 0x1p32) {  // the rest is error 207 alike
            check("Round", a, 0, Caught([&] { return pc::Round(x); }), OracleToInt(std::round(a)));
            check("Trunc", a, 0, Caught([&] { return pc::Trunc(x); }), OracleToInt(std::trunc(a)));
        }
    };
    for (int i = 0; i < 400000; ++i) binary(operands.Next(), operands.Next());
    for (int i = 0; i < 100000; ++i) {
        const auto [a, b] = operands.SumOnMidpoint();
        binary(a, b);
        const auto [c, d] = operands.ProductOnMidpoint();
        binary(c, d);
        const auto [e, f] = operands.QuotientOnMidpoint();
        binary(e, f);
        // Halves and their neighbours, up to and past the 32-bit limits.
        const double h = static_cast<double>(operands.Uniform(-2147483650, 2147483650)) +
                         static_cast<double>(operands.Uniform(-2, 6)) * 0x1p-8 + 0.5;
        binary(h, 1);
        const double v = operands.AnyDouble();
        check("FromDouble", v, 0, Caught([&] { return Real::FromDouble(v); }),
              OracleRange(OracleRoundTo40Bits(v, 0.0)));
    }
    EXPECT_EQ(mismatches, 0);
    // The constructions do reach every side of a midpoint (a quotient is never
    // exactly on one).
    for (int op = 0; op < 3; ++op) {
        for (int kind = op == 2 ? 2 : 1; kind < 4; ++kind) EXPECT_GT(kinds[op][kind], 1000) << op << " " << kind;
    }
}

TEST(Real, RangeEdgesAndZeros) {
    vgalab_test::TestMachine machine;
    QuietRuntimeErrors quiet;
    const double max = 0x1.fffffffffep+126, min = 0x1p-128;  // the largest and smallest reals
    const Real big = Real::FromDouble(max), small = Real::FromDouble(min);
    auto value = [](double v) { return Outcome{Bits(v), 0}; };
    const Outcome overflow{0, 205}, by_zero{0, 200}, outside{0, 207};
    const struct {
        const char* what;
        Outcome got, want;
    } cases[] = {
        {"largest", Caught([&] { return big; }), value(max)},
        {"2^127", Caught([] { return Real::FromDouble(0x1p127); }), overflow},
        {"to even, up to 2^127", Caught([] { return Real::FromDouble(0x1.ffffffffffp+126); }), overflow},
        {"below that midpoint", Caught([] { return Real::FromDouble(0x1.fffffffffefffp+126); }), value(max)},
        {"sum on that midpoint", Caught([&] { return big + Real::FromDouble(0x1p86); }), overflow},
        // The double sum is the midpoint, the exact one below it.
        {"sum just below it", Caught([&] { return big + Real::FromDouble(0x1.fffffffffep+85); }), value(max)},
        {"negative overflow", Caught([&] { return -big - Real::FromDouble(0x1p86); }), overflow},
        {"product past", Caught([&] { return big * Real::FromDouble(0x1.0000000002p+0); }), overflow},
        {"product below", Caught([&] { return big * Real::FromDouble(0x1.fffffffffep-1); }),
         value(0x1.fffffffffcp+126)},
        {"smallest", Caught([&] { return small; }), value(min)},
        {"to even, up to 2^-128", Caught([] { return Real::FromDouble(0x1.ffffffffffp-129); }), value(min)},
        {"below that midpoint", Caught([] { return Real::FromDouble(0x1.fffffffffefffp-129); }), value(0.0)},
        {"product below 2^-128", Caught([&] { return small * Real::FromDouble(0x1.fffffffffep-1); }), value(0.0)},
        // (1 + 2^-21)(1 - 2^-21) 2^-128 is below 2^-128 but rounds up to it.
        {"product up to 2^-128",
         Caught([] { return Real::FromDouble(0x1.000008p-128) * Real::FromDouble(0x1.fffffp-1); }), value(min)},
        {"underflow is +0", Caught([&] { return -small * Real::FromDouble(0.5); }), value(0.0)},
        {"-0 times 5", Caught([] { return -Real(0) * Real(5); }), value(0.0)},
        {"-0 plus -0", Caught([] { return -Real(0) + -Real(0); }), value(0.0)},
        {"0 / -3", Caught([] { return Real(0) / Real(-3); }), value(0.0)},
        {"1 / -0", Caught([] { return Real(1) / -Real(0); }), by_zero},
        {"0 / 0", Caught([] { return Real(0) / Real(0); }), by_zero},
        {"int32 limits", Caught([] { return Real(INT32_MIN) + Real(INT32_MAX); }), value(-1.0)},
        {"Round below 2^31 - 1/2", Caught([] { return pc::Round(Real::FromDouble(2147483647.49609375)); }),
         Outcome{2147483647, 0}},
        {"Round 2^31 - 1/2", Caught([] { return pc::Round(Real::FromDouble(2147483647.5)); }), outside},
        {"Round above -2^31 - 1/2", Caught([] { return pc::Round(Real::FromDouble(-2147483648.49609375)); }),
         Outcome{0x80000000u, 0}},
        {"Round -2^31 - 1/2", Caught([] { return pc::Round(Real::FromDouble(-2147483648.5)); }), outside},
        {"Round below 1/2", Caught([] { return pc::Round(Real::FromDouble(0x1.fffffffffep-2)); }), Outcome{0, 0}},
        {"Round 3/2", Caught([] { return pc::Round(Real::FromDouble(1.5)); }), Outcome{2, 0}},
        {"Trunc below 2^31", Caught([] { return pc::Trunc(Real::FromDouble(2147483647.99609375)); }),
         Outcome{2147483647, 0}},
        {"Trunc 2^31", Caught([] { return pc::Trunc(Real::FromDouble(2147483648.0)); }), outside},
        {"Trunc above -2^31 - 1", Caught([] { return pc::Trunc(Real::FromDouble(-2147483648.99609375)); }),
         Outcome{0x80000000u, 0}},
        {"Trunc -2^31 - 1", Caught([] { return pc::Trunc(Real::FromDouble(-2147483649.0)); }), outside},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << Show(c.got) << ", not " << Show(c.want);
}

// The literal as first read: the decimal to 64 bits, then to 40.
double OracleLiteral(const char* decimal) {
    long double exact = std::strtold(decimal, nullptr);
    int exp = 0;
    long double m = std::frexp(exact, &exp);
    long double rounded = std::nearbyint(std::ldexp(m, 40));
    return static_cast<double>(std::ldexp(rounded, exp - 40));
}

TEST(Real, LiteralRoundsTheDecimalOnce) {
    // 1 + 2^-40 lies halfway between 1 and 1 + 2^-39. Read to 64 bits first,
    // a decimal just above it would land on it and then go to even, to 1.
    EXPECT_EQ(Real::Literal("1.0000000000009094947017729282379150390625").ToDouble(), 1.0);
    EXPECT_EQ(Real::Literal("1.00000000000090949470177292823791503906250001").ToDouble(), 1.0 + 0x1p-39);
    EXPECT_EQ(Real::Literal("-1.00000000000090949470177292823791503906250001").ToDouble(), -1.0 - 0x1p-39);
    EXPECT_EQ(Real::Literal("1.00000000000090949470177292823791503906249999").ToDouble(), 1.0);
    // Midpoints written out exactly, and a hair above and below them.
    std::mt19937_64 gen(11);
    for (int i = 0; i < 2000; ++i) {
        const uint64_t lower = (((uint64_t{1023} + gen() % 30 - 10) << 52) | (gen() & ((uint64_t{1} << 52) - 1))) &
                               ~uint64_t{0x1FFF};
        const double midpoint = std::bit_cast<double>(lower | 0x1000);
        char text[128];
        std::snprintf(text, sizeof text, "%.60f", midpoint);
        std::string exact = text;
        exact.erase(exact.find_last_not_of('0') + 1);  // ends in 5, as every binary fraction does
        std::string below = exact;
        below.back() = '4';
        below += "99999";
        EXPECT_EQ(Bits(Real::Literal(exact.c_str()).ToDouble()), Bits(Real::FromDouble(midpoint).ToDouble())) << exact;
        EXPECT_EQ(Bits(Real::Literal((exact + "00001").c_str()).ToDouble()), lower + 0x2000) << exact;
        EXPECT_EQ(Bits(Real::Literal(below.c_str()).ToDouble()), lower) << exact;
    }
    // Decimals of the programs' kind, six digits each side of the point at
    // most, are more than 2^-61 (relative) from every midpoint, too far for
    // the 64-bit reading to land on one: read as they were first.
    for (const char* decimal : {"0.299", "0.587", "0.114", "0.01", "127.5"})
        EXPECT_EQ(Bits(Real::Literal(decimal).ToDouble()), Bits(OracleLiteral(decimal))) << decimal;
    for (int i = 0; i < 20000; ++i) {
        const int places = static_cast<int>(gen() % 6 + 1);
        uint64_t scale = 1;
        for (int p = 0; p < places; ++p) scale *= 10;
        char text[32];
        std::snprintf(text, sizeof text, "%s%llu.%0*llu", gen() % 2 ? "-" : "",
                      static_cast<unsigned long long>(gen() % 1000000), places,
                      static_cast<unsigned long long>(gen() % scale));
        EXPECT_EQ(Bits(Real::Literal(text).ToDouble()), Bits(OracleLiteral(text))) << text;
    }
}

}  // namespace
