// The real type of the programs: a 40-bit mantissa, every operation rounded to
// nearest with ties to even, range about 2.9e-39 to 1.7e38. Values are held in
// a double that is always exactly representable in 40 bits; each operation
// recovers the exact error of the double result so the final rounding is a
// single correct one (no double-rounding).
#pragma once

#include <cstdint>

namespace pc {

class Real {
public:
    constexpr Real() = default;
    // Integers up to 40 bits convert exactly; larger ones are rounded.
    Real(int32_t v);           // NOLINT(google-explicit-constructor): integers widen to real
    Real(uint32_t v);          // NOLINT(google-explicit-constructor)
    // A literal such as 0.299 becomes the real nearest to the decimal.
    static Real FromDouble(double v);
    static Real Literal(const char* decimal);

    double ToDouble() const { return value_; }

    friend Real operator+(Real a, Real b);
    friend Real operator-(Real a, Real b);
    friend Real operator*(Real a, Real b);
    friend Real operator/(Real a, Real b);  // run-time error 200 on division by zero
    Real operator-() const { Real r; r.value_ = -value_; return r; }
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
    double value_ = 0.0;
    friend int32_t Round(Real);
    friend int32_t Trunc(Real);
};

// Nearest integer, halves away from zero; run-time error 207 outside 32 bits.
int32_t Round(Real r);
// Toward zero; run-time error 207 outside 32 bits.
int32_t Trunc(Real r);

// Rounds an exact value v + err (err the exact remainder of a double
// operation, or 0) to 40 significant bits. Exposed for tests.
double RoundTo40Bits(double v, double err);

}  // namespace pc
