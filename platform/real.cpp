#include "platform/real.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "platform/pc.h"

namespace pc {
namespace {

constexpr int kMantissaBits = 40;
// Largest and smallest magnitudes: a 40-bit mantissa with binary exponents
// from -128 to 126, so that 2^-128 <= |v| < 2^127.
constexpr double kMaxReal = 1.7014118346015974e38;   // (2 - 2^-39) * 2^126
constexpr double kMinReal = 2.9387358770557188e-39;  // 2^-128

double CheckRange(double v) {
    double m = std::fabs(v);
    if (m > kMaxReal) StopWithRuntimeError(205);
    if (m < kMinReal) return 0.0;  // underflow gives zero, not an error
    return v;
}

}  // namespace

double RoundTo40Bits(double v, double err) {
    if (v == 0.0 || !std::isfinite(v)) return v;
    int exp = 0;
    double m = std::frexp(v, &exp);                  // 0.5 <= |m| < 1
    double scaled = std::ldexp(m, kMantissaBits);    // exact: 53 bits at most
    double floor_part = std::floor(scaled);
    double frac = scaled - floor_part;
    double rounded;
    if (frac == 0.5 && err != 0.0) {
        // The double result sits on a midpoint but the exact value does not.
        rounded = err > 0.0 ? floor_part + 1.0 : floor_part;
    } else {
        rounded = std::nearbyint(scaled);            // ties to even
    }
    return std::ldexp(rounded, exp - kMantissaBits);
}

Real::Real(int32_t v) : value_(RoundTo40Bits(static_cast<double>(v), 0.0)) {}
Real::Real(uint32_t v) : value_(RoundTo40Bits(static_cast<double>(v), 0.0)) {}

Real Real::FromDouble(double v) {
    Real r;
    r.value_ = CheckRange(RoundTo40Bits(v, 0.0));
    return r;
}

Real Real::Literal(const char* decimal) {
    long double exact = std::strtold(decimal, nullptr);
    int exp = 0;
    long double m = std::frexp(exact, &exp);
    long double rounded = std::nearbyint(std::ldexp(m, kMantissaBits));
    Real r;
    r.value_ = CheckRange(static_cast<double>(std::ldexp(rounded, exp - kMantissaBits)));
    return r;
}

Real operator+(Real a, Real b) {
    double s = a.value_ + b.value_;
    // Two-sum: the exact error of the double addition.
    double bb = s - a.value_;
    double err = (a.value_ - (s - bb)) + (b.value_ - bb);
    Real r;
    r.value_ = CheckRange(RoundTo40Bits(s, err));
    return r;
}

Real operator-(Real a, Real b) { return a + (-b); }

Real operator*(Real a, Real b) {
    double p = a.value_ * b.value_;
    double err = std::fma(a.value_, b.value_, -p);
    Real r;
    r.value_ = CheckRange(RoundTo40Bits(p, err));
    return r;
}

Real operator/(Real a, Real b) {
    if (b.value_ == 0.0) StopWithRuntimeError(200);
    double q = a.value_ / b.value_;
    // Remainder a - q*b is exact; its sign relative to b tells where the exact quotient lies.
    double rem = std::fma(-q, b.value_, a.value_);
    double err = (b.value_ > 0.0) ? rem : -rem;
    Real r;
    r.value_ = CheckRange(RoundTo40Bits(q, err));
    return r;
}

int32_t Round(Real r) {
    double v = std::round(r.value_);  // halves away from zero
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) StopWithRuntimeError(207);
    return static_cast<int32_t>(v);
}

int32_t Trunc(Real r) {
    double v = std::trunc(r.value_);
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) StopWithRuntimeError(207);
    return static_cast<int32_t>(v);
}

}  // namespace pc
