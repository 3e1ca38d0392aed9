// The real type of the programs: a 40-bit mantissa, every operation rounded to
// nearest with ties to even, range 2^-128 <= |v| < 2^127 (about 2.9e-39 to
// 1.7e38; smaller results are zero). Values are held in a double that is
// always exactly representable in 40 bits; an operation rounds its double
// result to 40 bits on the bit pattern, and where that result lies exactly
// halfway between two 40-bit neighbours it uses the exact error of the double
// operation to tell which side the exact value is on (no double rounding).
//
// The operations are inline, as the programs do several per pixel. Out of
// line are only the rare cases: results out of range, inexact sums and all
// products and quotients that lie on a midpoint.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace pc {

namespace real_detail {

// The 13 low bits of a double's 53-bit mantissa are below the 40 kept.
inline constexpr uint64_t kDropped = 0x1FFF;
inline constexpr uint64_t kHalf = 0x1000;
// A double's bit pattern without its sign orders as its magnitude does:
// 2^-128, and (2 - 2^-39) * 2^126, the smallest and largest reals.
inline constexpr uint64_t kMinBits = uint64_t{1023 - 128} << 52;
inline constexpr uint64_t kMaxBits = (uint64_t{1023 + 126} << 52) | (((uint64_t{1} << 52) - 1) & ~kDropped);

// A finite double's bit pattern rounded to 40 bits, up_on_midpoint (0 or 1)
// deciding the midpoint. The sign stays; a carry out of the mantissa steps
// the exponent up, as it should.
constexpr uint64_t RoundBits(uint64_t bits, uint64_t up_on_midpoint) {
    return (bits + (kHalf - 1) + up_on_midpoint) & ~kDropped;
}

}  // namespace real_detail

class Real {
public:
    constexpr Real() = default;
    // Integers of 32 bits fit in 40: the conversion is exact.
    constexpr Real(int32_t v) : value_(v) {}   // NOLINT(google-explicit-constructor): integers widen to real
    constexpr Real(uint32_t v) : value_(v) {}  // NOLINT(google-explicit-constructor)
    // A literal such as 0.299 becomes the real nearest to the decimal.
    static Real FromDouble(double v);
    static Real Literal(const char* decimal);

    double ToDouble() const { return value_; }

    friend Real operator+(Real a, Real b) {
        const double s = a.value_ + b.value_;
        // Two-sum: the exact error of s. Only the rarely taken branch waits for it.
        const double bb = s - a.value_;
        const double err = (a.value_ - (s - bb)) + (b.value_ - bb);
        const uint64_t exact = (std::bit_cast<uint64_t>(err) << 1) == 0 ? 1 : 0;  // err is +0 or -0
        return RoundedOr(s, exact, [s, err] { return Exactly(s, err); });
    }
    friend Real operator-(Real a, Real b) { return a + (-b); }
    friend Real operator*(Real a, Real b) {
        const double p = a.value_ * b.value_;
        // The exact error takes an fma, a call: only for a product on a
        // midpoint (exact or not: telling takes the fma too).
        return RoundedOr(p, 0, [a, b] { return MultiplyExactly(a, b); });
    }
    // Run-time error 200 on division by zero: its inf or NaN quotient takes
    // the out-of-range path. A quotient on a midpoint is never exact (its odd
    // part would have 41 bits, more than the dividend's).
    friend Real operator/(Real a, Real b) {
        return RoundedOr(a.value_ / b.value_, 0, [a, b] { return DivideExactly(a, b); });
    }
    Real operator-() const { return FromValue(-value_); }
    Real& operator+=(Real b) { return *this = *this + b; }
    Real& operator-=(Real b) { return *this = *this - b; }
    Real& operator*=(Real b) { return *this = *this * b; }
    Real& operator/=(Real b) { return *this = *this / b; }

    friend bool operator==(Real a, Real b) { return a.value_ == b.value_; }
    friend bool operator!=(Real a, Real b) { return a.value_ != b.value_; }
    friend bool operator<(Real a, Real b) { return a.value_ < b.value_; }
    friend bool operator<=(Real a, Real b) { return a.value_ <= b.value_; }
    friend bool operator>(Real a, Real b) { return a.value_ > b.value_; }
    friend bool operator>=(Real a, Real b) { return a.value_ >= b.value_; }

private:
    static Real FromValue(double v) {
        Real r;
        r.value_ = v;
        return r;
    }
    // v rounded to 40 bits, ties to even: right unless v lies on a midpoint
    // and is inexact (exact is 0), when only the exact error can tell. Those
    // and the results out of range take the fallback.
    template <typename Fallback>
    static Real RoundedOr(double v, uint64_t exact, Fallback fallback) {
        using real_detail::kDropped, real_detail::kHalf, real_detail::kMaxBits, real_detail::kMinBits;
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        const uint64_t rounded = real_detail::RoundBits(bits, (bits >> 13) & 1);
        // One test: a branch on the midpoint alone would be taken at random,
        // as exact sums and products on a midpoint are common. Checked before
        // rounding, the range leaves inf and NaN to the fallback too.
        if ((((bits ^ kHalf) & kDropped) | exact) == 0 || (bits << 1) > (kMaxBits << 1)) [[unlikely]]
            return fallback();
        // Below the smallest real the result is zero, always +0.
        const uint64_t keep = uint64_t{0} - ((rounded << 1) >= (kMinBits << 1) ? 1 : 0);
        return FromValue(std::bit_cast<double>(rounded & keep));
    }
    // Out of line: v + err rounded and range-checked, err the exact error of
    // the double result v (error 205; NaN passes through).
    static Real Exactly(double v, double err);
    static Real MultiplyExactly(Real a, Real b);
    static Real DivideExactly(Real a, Real b);

    double value_ = 0.0;
    friend int32_t Round(Real);
    friend int32_t Trunc(Real);
};

namespace real_detail {
[[noreturn]] void StopOutsideInt32();  // run-time error 207
}

// Nearest integer, halves away from zero; run-time error 207 outside 32 bits.
// Adding 0.5 with v's sign is exact for every real from 0.5 up to 2^31 (the
// bits of both fit in a double), and below 0.5 the sum stays short of 1: so
// truncating the sum rounds.
inline int32_t Round(Real r) {
    const double w = r.value_ + std::copysign(0.5, r.value_);
    if (!(w > -2147483649.0 && w < 2147483648.0)) [[unlikely]] real_detail::StopOutsideInt32();
    return static_cast<int32_t>(w);
}

// Toward zero; run-time error 207 outside 32 bits.
inline int32_t Trunc(Real r) {
    const double v = r.value_;
    if (!(v > -2147483649.0 && v < 2147483648.0)) [[unlikely]] real_detail::StopOutsideInt32();
    return static_cast<int32_t>(v);
}

// Rounds an exact value v + err (err the exact remainder of a double
// operation, or 0; only its sign is used) to 40 significant bits, for any
// double v; no range check. What FromDouble and the out-of-line paths use.
double RoundTo40Bits(double v, double err);

}  // namespace pc
