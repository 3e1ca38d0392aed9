#include "platform/real.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "platform/pc.h"

namespace pc {
namespace {

using real_detail::kMaxBits;

constexpr uint64_t kSign = uint64_t{1} << 63;
constexpr uint64_t kExponentBits = uint64_t{0x7FF} << 52;
constexpr uint64_t kSmallestNormalBits = uint64_t{1} << 52;

double CheckRange(double v) {
    const uint64_t magnitude = std::bit_cast<uint64_t>(v) & ~kSign;
    if (magnitude > kExponentBits) return v;  // NaN passes through; only FromDouble and Literal let one in
    if (magnitude > kMaxBits) StopWithRuntimeError(205);
    if (magnitude < real_detail::kMinBits) return 0.0;  // underflow gives zero, not an error
    return v;
}

// On a midpoint the exact value v + err is past v in magnitude when err has
// v's sign, short of it when the sign differs, and the midpoint itself when
// err is zero (either zero): then to even.
uint64_t UpOnMidpoint(uint64_t v_bits, double err) {
    if (err != 0.0) return ((std::bit_cast<uint64_t>(err) ^ v_bits) & kSign) == 0 ? 1 : 0;
    return (v_bits >> 13) & 1;
}

}  // namespace

double RoundTo40Bits(double v, double err) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const uint64_t magnitude = bits & ~kSign;
    if (magnitude >= kExponentBits) return v;  // inf, NaN
    if (magnitude < kSmallestNormalBits) {
        if (magnitude == 0) return v;
        // Subnormal: the 40 bits start at its leading bit, not at a fixed
        // place. Scaled into the normal range and back, both exactly: the
        // rounded value is still a multiple of the smallest subnormal.
        return RoundTo40Bits(v * 0x1p64, err) * 0x1p-64;
    }
    return std::bit_cast<double>(real_detail::RoundBits(bits, UpOnMidpoint(bits, err)));
}

Real Real::FromDouble(double v) { return FromValue(CheckRange(RoundTo40Bits(v, 0.0))); }

Real Real::Literal(const char* decimal) {
    // The decimal rounded down to 64 bits and whether that was exact; the
    // 40-bit midpoints are 64-bit values, so that is all the rounding needs.
    const int mode = std::fegetround();
    std::fesetround(FE_DOWNWARD);
    const long double below = std::strtold(decimal, nullptr);
    std::fesetround(FE_UPWARD);
    const long double above = std::strtold(decimal, nullptr);
    std::fesetround(mode);
    const double v = static_cast<double>(below);
    const long double rest = below - v;  // exact; only its sign counts
    const double err = rest > 0 ? 1.0 : rest < 0 ? -1.0 : above != below ? 1.0 : 0.0;
    return FromValue(CheckRange(RoundTo40Bits(v, err)));
}

Real Real::Exactly(double v, double err) { return FromValue(CheckRange(RoundTo40Bits(v, err))); }

Real Real::MultiplyExactly(Real a, Real b) {
    const double p = a.value_ * b.value_;
    return Exactly(p, std::fma(a.value_, b.value_, -p));
}

Real Real::DivideExactly(Real a, Real b) {
    if (b.value_ == 0.0) StopWithRuntimeError(200);
    const double q = a.value_ / b.value_;
    // Remainder a - q*b is exact; its sign relative to b tells where the exact quotient lies.
    const double rem = std::fma(-q, b.value_, a.value_);
    return Exactly(q, b.value_ > 0.0 ? rem : -rem);
}

void real_detail::StopOutsideInt32() { StopWithRuntimeError(207); }

}  // namespace pc
