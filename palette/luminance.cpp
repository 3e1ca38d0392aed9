#include "palette/luminance.h"

#include "platform/real.h"
#include "platform/sanitizers.h"

namespace {

const pc::Real kRedWeight = pc::Real::Literal("0.299");
const pc::Real kGreenWeight = pc::Real::Literal("0.587");
const pc::Real kBlueWeight = pc::Real::Literal("0.114");

// Four colours at a time, in the double lanes the real type keeps its values
// in. Within this formula's range the real operations need none of their
// rare paths, so each lane takes the same steps as one Luminance without a
// branch: no result leaves the real range, a weight times a byte is exact in
// a double (48 bits), so its 40-bit rounding is a plain tie to even, and a
// sum on a midpoint rounds by the sign of its exact error.
constexpr int kLanes = 4;
typedef double Doubles __attribute__((vector_size(8 * kLanes)));
typedef uint64_t Bits __attribute__((vector_size(8 * kLanes)));

using pc::real_detail::kDropped;
using pc::real_detail::kHalf;

// The lanes go by reference: 32-byte vectors by value would change the ABI
// between builds with and without AVX.
__attribute__((always_inline)) inline void ProductOfExact(Doubles& to, const Doubles& p) {
    const Bits bits = __builtin_bit_cast(Bits, p);
    const Bits rounded = (bits + (kHalf - 1) + ((bits >> 13) & 1)) & ~kDropped;
    to = __builtin_bit_cast(Doubles, rounded);
}

__attribute__((always_inline)) inline void SumOf(Doubles& to, const Doubles& a, const Doubles& b) {
    const Doubles s = a + b;
    const Doubles bb = s - a;
    const Doubles err = (a - (s - bb)) + (b - bb);
    const Bits bits = __builtin_bit_cast(Bits, s);
    // Only on a midpoint does up count; there the exact sum lies above s
    // when err is positive (s is), below when negative, and on it when zero:
    // then to even.
    const Bits up = (__builtin_bit_cast(Bits, err > 0) | (__builtin_bit_cast(Bits, err == 0) & (bits >> 13))) & 1;
    const Bits rounded = (bits + (kHalf - 1) + up) & ~kDropped;
    to = __builtin_bit_cast(Doubles, rounded);
}

// Bytes to doubles exactly: 2^52 + c has c as its low mantissa bits.
__attribute__((always_inline)) inline void FromBytes(Doubles& to, const uint8_t* c) {
    constexpr uint64_t kTwo52 = uint64_t{0x433} << 52;
    const Bits bits = {kTwo52 | c[0], kTwo52 | c[1], kTwo52 | c[2], kTwo52 | c[3]};
    to = __builtin_bit_cast(Doubles, bits) - 0x1p52;
}

}  // namespace

uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
    const pc::Real b = kBlueWeight * pc::Real(uint32_t{blue});
    const pc::Real g = kGreenWeight * pc::Real(uint32_t{green});
    const pc::Real r = kRedWeight * pc::Real(uint32_t{red});
    return static_cast<uint8_t>(pc::Round((r + g) + b));
}

namespace {

// Four luminances from four colours at p[0..3] of each array.
__attribute__((always_inline)) inline void FourLuminances(const uint8_t* red, const uint8_t* green,
                                                          const uint8_t* blue, uint8_t* out) {
    const double wr = kRedWeight.ToDouble(), wg = kGreenWeight.ToDouble(), wb = kBlueWeight.ToDouble();
    const Doubles red_weight = {wr, wr, wr, wr}, green_weight = {wg, wg, wg, wg}, blue_weight = {wb, wb, wb, wb};
    Doubles r, g, b, pr, pg, pb, rg, sum;
    FromBytes(r, red);
    FromBytes(g, green);
    FromBytes(b, blue);
    ProductOfExact(pr, red_weight * r);
    ProductOfExact(pg, green_weight * g);
    ProductOfExact(pb, blue_weight * b);
    SumOf(rg, pr, pg);
    SumOf(sum, rg, pb);
    // Round: halves away from zero for these non-negative values is adding
    // one half, exact below 2^31, and truncating.
    typedef int32_t Ints __attribute__((vector_size(4 * kLanes)));
    const Ints whole = __builtin_convertvector(sum + 0.5, Ints);
    for (int k = 0; k < kLanes; ++k) out[k] = static_cast<uint8_t>(whole[k]);
}

// An AVX2 copy takes four lanes in one register, chosen at load time where
// the processor has it (x86 only; none under ThreadSanitizer, which cannot run
// the chooser); called from this file only.
#if defined(VGALAB_THREAD_SANITIZER) || !defined(__x86_64__)
#define LUMINANCE_CLONES
#else
#define LUMINANCE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

LUMINANCE_CLONES void LuminanceLanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out,
                                     int count) {
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) FourLuminances(red + i, green + i, blue + i, out + i);
    if (i == count) return;
    uint8_t r[kLanes] = {}, g[kLanes] = {}, b[kLanes] = {}, grey[kLanes];
    for (int k = 0; i + k < count; ++k) {
        r[k] = red[i + k];
        g[k] = green[i + k];
        b[k] = blue[i + k];
    }
    FourLuminances(r, g, b, grey);
    for (int k = 0; i + k < count; ++k) out[i + k] = grey[k];
}

}  // namespace

void Luminances(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, int count) {
    LuminanceLanes(red, green, blue, out, count);
}
