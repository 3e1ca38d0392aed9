#include "filters/passes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "filters/grey.h"
#include "filters/window.h"
#include "video/video.h"

uint8_t Radius = 1;

void ChangeRadius(uint8_t key, uint8_t lowest) {
    switch (key) {
        case '1':
            if (Radius > lowest) --Radius;
            break;
        case '2':
            Radius = static_cast<uint8_t>(Radius + 1);  // 255 wraps to 0
            break;
        case '3':
            Radius = lowest;
            break;
        default:
            break;
    }
}

namespace {

// The pass results, by rows; only the interior is used.
uint8_t PassResult[kGreyPixels];

// Row by row from the top, each row's interior left to right in one call.
void DrawInterior(int r) {
    const uint16_t count = static_cast<uint16_t>(kGreyWidth - 2 * r);
    for (int y = r; y <= kGreyHeight - 1 - r; ++y)
        PutPixelRow(static_cast<int16_t>(r), static_cast<int16_t>(y), PassResult + RowIndex(r, y), count);
}

// Eight sums of 32 bits: one AVX2 register, two SSE2 ones in the plain copy.
// Helpers take them by reference: clang rejects 32-byte vectors by value
// between a clone with AVX and a helper without, inlined or not. The shuffles
// are written as the single AVX2 instruction each is (vpalignr, vpunpcklqdq,
// vpshufd, vinserti128): other forms of the same came out as several.
constexpr int kSums = 8;
typedef int32_t Sums __attribute__((vector_size(4 * kSums)));
typedef uint64_t SumPairs __attribute__((vector_size(4 * kSums)));
typedef uint8_t SumBytes __attribute__((vector_size(4 * kSums)));
// Four runs of eight: 32 pixels of a row.
constexpr int kRun = 4 * kSums;

// Window sums of one interior row: ColumnSums[x] over the rows y - r .. y + r
// of column x (at most 199 * 255, so 16 bits), slid down a row at a time;
// RowPrefix[x] the sum of ColumnSums[0 .. x - 1] (at most 320 * 199 * 255), so
// that the window sum of (x, y) is RowPrefix[x + r + 1] - RowPrefix[x - r].
alignas(32) uint16_t ColumnSums[kGreyWidth];
alignas(32) int32_t RowPrefix[kGreyWidth + kSums];
static_assert(kLargestWindowSide * 255 <= UINT16_MAX, "a column sum fits 16 bits");
static_assert(int64_t{kGreyWidth} * kLargestWindowSide * 255 <= INT32_MAX, "a row prefix fits 32 bits");

// Sixteen column sums; sixteen bytes of a row.
typedef uint16_t Columns __attribute__((vector_size(4 * kSums)));
typedef uint8_t RowBytes __attribute__((vector_size(2 * kSums)));
constexpr int kColumns = 2 * kSums;

// Sixteen bytes widened to sixteen column sums. In the browser's build the
// plain form came out as shuffles with zero, several instructions each there;
// the widening instructions themselves are one each.
__attribute__((always_inline)) inline void WidenBytes(const RowBytes& bytes, Columns& wide) {
#if defined(__wasm_simd128__)
    v128_t narrow;
    std::memcpy(&narrow, &bytes, sizeof narrow);
    const v128_t halves[2] = {wasm_u16x8_extend_low_u8x16(narrow), wasm_u16x8_extend_high_u8x16(narrow)};
    std::memcpy(&wide, halves, sizeof wide);
#else
    wide = __builtin_convertvector(bytes, Columns);
#endif
}

// v[i] becomes v[0] + ... + v[i]: each half of an AVX2 register in two shifts,
// then the low half's total added to the high half.
__attribute__((always_inline)) inline void RunningTotals(Sums& v) {
    const Sums zero{};
    v += __builtin_shufflevector(v, zero, 11, 0, 1, 2, 15, 4, 5, 6);
    SumPairs pairs;
    std::memcpy(&pairs, &v, sizeof pairs);
    pairs = __builtin_shufflevector(pairs, SumPairs{}, 4, 0, 6, 2);
    Sums shifted;
    std::memcpy(&shifted, &pairs, sizeof shifted);
    v += shifted;
    const Sums lasts = __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
    v += __builtin_shufflevector(lasts, zero, 8, 9, 10, 11, 0, 1, 2, 3);
}

// RowPrefix[x0 + 1 .. x0 + 8] from eight column sums and the total before them.
__attribute__((always_inline)) inline void PrefixEight(Sums& v, Sums& carried, int32_t* to) {
    RunningTotals(v);
    const Sums total = __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
    v += carried;
    carried += total;
    std::memcpy(to, &v, sizeof v);
}

// C: the column sums from X0, slid down a row (row entering, row leaving)
// where kSlide. Through a reference: a 32-byte vector returned by value
// changes the ABI without AVX.
template <bool kSlide>
__attribute__((always_inline)) inline void SlideColumns(int x0, const uint8_t* entering, const uint8_t* leaving,
                                                        Columns& c) {
    std::memcpy(&c, ColumnSums + x0, sizeof c);
    if (kSlide) {
        RowBytes in, out;
        std::memcpy(&in, entering + x0, sizeof in);
        std::memcpy(&out, leaving + x0, sizeof out);
        Columns entering_sums, leaving_sums;
        WidenBytes(in, entering_sums);
        WidenBytes(out, leaving_sums);
        c += entering_sums - leaving_sums;
        std::memcpy(ColumnSums + x0, &c, sizeof c);
    }
}

// One walk along the row: ColumnSums slid down a row (row entering, row
// leaving) where kSlide, then RowPrefix filled. Sliding the window sum along
// the row instead is one long chain of dependent adds; here only the running
// total carried from eight to the next eight is. Written as vectors: as plain
// loops over the whole row, the compiler kept ColumnSums in registers and
// copied them to memory again each row.
template <bool kSlide>
__attribute__((always_inline)) inline void SlideRowPrefix(const uint8_t* entering, const uint8_t* leaving) {
    static_assert(kGreyWidth % kColumns == 0);
    Sums carried{};
    RowPrefix[0] = 0;
#pragma GCC unroll 2
    for (int x0 = 0; x0 < kGreyWidth; x0 += kColumns) {
        Columns c;
        SlideColumns<kSlide>(x0, entering, leaving, c);
        // Widened all sixteen at once: eight at a time came out as four instructions each.
        typedef int32_t WideSums __attribute__((vector_size(8 * kSums)));
        const WideSums wide = __builtin_convertvector(c, WideSums);
        Sums low = __builtin_shufflevector(wide, wide, 0, 1, 2, 3, 4, 5, 6, 7);
        Sums high = __builtin_shufflevector(wide, wide, 8, 9, 10, 11, 12, 13, 14, 15);
        PrefixEight(low, carried, RowPrefix + x0 + 1);
        PrefixEight(high, carried, RowPrefix + x0 + kSums + 1);
    }
}

// Radii 1 to 7: a window sum (at most 225 * 255) fits 16 bits, so sixteen go
// to a register where eight go above. The row prefix is kept modulo 2^16: only
// differences of it are used, and each of those is a window sum.
constexpr int kNarrowLargestRadius = 7;
constexpr bool NarrowSums(int r) { return r >= 1 && r <= kNarrowLargestRadius; }
constexpr int32_t WindowPixels(int r) { return (2 * r + 1) * (2 * r + 1); }
// The largest sum a narrow mean divides: the window's, plus half the window.
static_assert(255 * WindowPixels(kNarrowLargestRadius) + WindowPixels(kNarrowLargestRadius) / 2 <= UINT16_MAX);
static_assert(255 * WindowPixels(kNarrowLargestRadius + 1) > UINT16_MAX);
alignas(32) uint16_t NarrowPrefix[kGreyWidth + kColumns];

// v[i] becomes v[0] + ... + v[i] (modulo 2^16): each half in three shifts
// (each a vpalignr), then the low half's total added to the high half.
__attribute__((always_inline)) inline void NarrowRunningTotals(Columns& v) {
    const Columns zero{};
    v += __builtin_shufflevector(v, zero, 23, 0, 1, 2, 3, 4, 5, 6, 31, 8, 9, 10, 11, 12, 13, 14);
    v += __builtin_shufflevector(v, zero, 22, 23, 0, 1, 2, 3, 4, 5, 30, 31, 8, 9, 10, 11, 12, 13);
    v += __builtin_shufflevector(v, zero, 20, 21, 22, 23, 0, 1, 2, 3, 28, 29, 30, 31, 8, 9, 10, 11);
    v += __builtin_shufflevector(zero, v, 0, 0, 0, 0, 0, 0, 0, 0, 23, 23, 23, 23, 23, 23, 23, 23);
}

// SlideRowPrefix for the narrow radii: NarrowPrefix[x] the sum of
// ColumnSums[0 .. x - 1], modulo 2^16.
template <bool kSlide>
__attribute__((always_inline)) inline void SlideNarrowPrefix(const uint8_t* entering, const uint8_t* leaving) {
    static_assert(kGreyWidth % kColumns == 0);
    Columns carried{};
    NarrowPrefix[0] = 0;
#pragma GCC unroll 2
    for (int x0 = 0; x0 < kGreyWidth; x0 += kColumns) {
        Columns c;
        SlideColumns<kSlide>(x0, entering, leaving, c);
        NarrowRunningTotals(c);
        // The total taken before the carry: the carry's chain is one add long.
        const Columns total = __builtin_shufflevector(c, c, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
        c += carried;
        carried += total;
        std::memcpy(NarrowPrefix + x0 + 1, &c, sizeof c);
    }
}

// Calls per_row(y, prefix) for each interior row y, prefix as RowPrefix above
// (kNarrow: as NarrowPrefix).
template <bool kNarrow = false, class PerRow>
__attribute__((always_inline)) inline void WalkWindowSums(int r, PerRow per_row) {
    const int last_y = kGreyHeight - 1 - r;
    std::fill(ColumnSums, ColumnSums + kGreyWidth, 0);
    for (int wy = 0; wy <= 2 * r; ++wy) {
        const uint8_t* row = GreyRows + RowIndex(0, wy);
#pragma GCC unroll 2
        for (int x0 = 0; x0 < kGreyWidth; x0 += kColumns) {
            Columns c;
            RowBytes in;
            std::memcpy(&c, ColumnSums + x0, sizeof c);
            std::memcpy(&in, row + x0, sizeof in);
            Columns wide;
            WidenBytes(in, wide);
            c += wide;
            std::memcpy(ColumnSums + x0, &c, sizeof c);
        }
    }
    if constexpr (kNarrow) {
        SlideNarrowPrefix<false>(nullptr, nullptr);
        per_row(r, NarrowPrefix);
    } else {
        SlideRowPrefix<false>(nullptr, nullptr);
        per_row(r, RowPrefix);
    }
    for (int y = r + 1; y <= last_y; ++y) {
        const uint8_t* entering = GreyRows + RowIndex(0, y + r);
        const uint8_t* leaving = GreyRows + RowIndex(0, y - r - 1);
        if constexpr (kNarrow) {
            SlideNarrowPrefix<true>(entering, leaving);
            per_row(y, NarrowPrefix);
        } else {
            SlideRowPrefix<true>(entering, leaving);
            per_row(y, RowPrefix);
        }
    }
}

// Calls per_run(x0, sums) for runs of 32 interior pixels (x0 .. x0 + 31, y)
// covering the row's interior (at least 122 pixels), sums[k][i] the window sum
// of (x0 + 8k + i, y). The last run overlaps the one before: the same values again.
template <class PerRun>
__attribute__((always_inline)) inline void WalkRow(int r, const int32_t* prefix, PerRun per_run) {
    const int last_x0 = kGreyWidth - r - kRun;
    for (int x0 = r;; x0 += kRun) {
        if (x0 > last_x0) x0 = last_x0;
        const int32_t* high = prefix + (x0 + r + 1);
        const int32_t* low = prefix + (x0 - r);
        Sums sums[4];
        for (int k = 0; k < 4; ++k) {
            Sums h, l;
            std::memcpy(&h, high + kSums * k, sizeof h);
            std::memcpy(&l, low + kSums * k, sizeof l);
            sums[k] = h - l;
        }
        per_run(x0, sums);
        if (x0 == last_x0) break;
    }
}

// WalkRow for the narrow radii: sums[k][i] the window sum of (x0 + 16k + i, y).
template <class PerRun>
__attribute__((always_inline)) inline void WalkNarrowRow(int r, const uint16_t* prefix, PerRun per_run) {
    const int last_x0 = kGreyWidth - r - kRun;
    for (int x0 = r;; x0 += kRun) {
        if (x0 > last_x0) x0 = last_x0;
        const uint16_t* high = prefix + (x0 + r + 1);
        const uint16_t* low = prefix + (x0 - r);
        Columns sums[2];
        for (int k = 0; k < 2; ++k) {
            Columns h, l;
            std::memcpy(&h, high + kColumns * k, sizeof h);
            std::memcpy(&l, low + kColumns * k, sizeof l);
            sums[k] = h - l;
        }
        per_run(x0, sums);
        if (x0 == last_x0) break;
    }
}

// Radii 8 to 63: a window sum no longer fits 16 bits, but from one row to the
// next it changes by at most 255 (2r + 1) < 2^15, so that change is the change
// of its narrow form (modulo 2^16) taken as signed. Each row's sums are the row
// before's plus that change; only the first row's are worked out in full.
constexpr int kSteppedLargestRadius = 63;
constexpr bool SteppedSums(int r) { return r > kNarrowLargestRadius && r <= kSteppedLargestRadius; }
static_assert(255 * (2 * kSteppedLargestRadius + 1) <= INT16_MAX);
static_assert(255 * (2 * kSteppedLargestRadius + 3) > INT16_MAX);
// The row before's window sums modulo 2^16, and this row's in full, by x.
alignas(32) uint16_t LastNarrowSums[kGreyWidth];
alignas(32) int32_t SteppedRowSums[kGreyWidth];

// Calls per_run(y, x0, sums) for each interior row y and the runs of WalkRow.
template <class PerRun>
__attribute__((always_inline)) inline void WalkSteppedSums(int r, PerRun per_run) {
    typedef int16_t Steps __attribute__((vector_size(4 * kSums)));
    typedef int32_t WideSteps __attribute__((vector_size(8 * kSums)));
    bool first = true;
    WalkWindowSums<true>(r, [&](int y, const uint16_t* prefix) {
        if (first) {
            first = false;
            RowPrefix[0] = 0;
            for (int x = 0; x < kGreyWidth; ++x) RowPrefix[x + 1] = RowPrefix[x] + ColumnSums[x];
            for (int x = r; x < kGreyWidth - r; ++x) {
                SteppedRowSums[x] = RowPrefix[x + r + 1] - RowPrefix[x - r];
                LastNarrowSums[x] = static_cast<uint16_t>(SteppedRowSums[x]);
            }
        }
        WalkNarrowRow(r, prefix, [&](int x0, const Columns (&narrow)[2]) {
            Sums sums[4];
            for (int k = 0; k < 2; ++k) {
                // Copies in registers: read and written through the arrays,
                // the sums went by way of the stack in pieces.
                const Columns now = narrow[k];
                Columns last;
                std::memcpy(&last, LastNarrowSums + x0 + kColumns * k, sizeof last);
                std::memcpy(LastNarrowSums + x0 + kColumns * k, &now, sizeof now);
                const WideSteps step = __builtin_convertvector(reinterpret_cast<Steps>(now - last), WideSteps);
                const Sums low_step = __builtin_shufflevector(step, step, 0, 1, 2, 3, 4, 5, 6, 7);
                const Sums high_step = __builtin_shufflevector(step, step, 8, 9, 10, 11, 12, 13, 14, 15);
                int32_t* at = SteppedRowSums + x0 + kColumns * k;
                Sums low, high;
                std::memcpy(&low, at, sizeof low);
                std::memcpy(&high, at + kSums, sizeof high);
                low += low_step;
                high += high_step;
                std::memcpy(at, &low, sizeof low);
                std::memcpy(at + kSums, &high, sizeof high);
                sums[2 * k] = low;
                sums[2 * k + 1] = high;
            }
            per_run(y, x0, sums);
        });
    });
}

// 32 bytes from two runs of sixteen values below 256.
__attribute__((always_inline)) inline void NarrowBytes(const Columns (&v)[2], SumBytes& bytes) {
    typedef uint16_t Run __attribute__((vector_size(2 * kRun)));
    const Run both = __builtin_shufflevector(v[0], v[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                             18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    bytes = __builtin_convertvector(both, SumBytes);
}

// Within each 16-byte half, byte 4i + j goes to 4j + i: a 4 x 4 transpose,
// so it is its own inverse.
__attribute__((always_inline)) inline void TransposeQuads(SumBytes& bytes) {
    bytes = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 16, 20, 24, 28,
                                    17, 21, 25, 29, 18, 22, 26, 30, 19, 23, 27, 31);
}

// 32 bytes from four runs of eight values below 256 (bytes[k * 8 + i] =
// v[k][i]): the four set side by side in each 32-bit lane, then one byte
// shuffle within each half and one move of 32-bit lanes.
__attribute__((always_inline)) inline void StoreBytes(const Sums (&v)[4], uint8_t* to) {
    const Sums packed = v[0] | v[1] << 8 | v[2] << 16 | v[3] << 24;
    SumBytes bytes;
    std::memcpy(&bytes, &packed, sizeof bytes);
    TransposeQuads(bytes);
    Sums lanes;
    std::memcpy(&lanes, &bytes, sizeof lanes);
    lanes = __builtin_shufflevector(lanes, lanes, 0, 4, 1, 5, 2, 6, 3, 7);
    std::memcpy(to, &lanes, sizeof lanes);
}

// The other way: v[k][i] = from[k * 8 + i].
__attribute__((always_inline)) inline void LoadBytes(Sums (&v)[4], const uint8_t* from) {
    Sums lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    lanes = __builtin_shufflevector(lanes, lanes, 0, 2, 4, 6, 1, 3, 5, 7);
    SumBytes bytes;
    std::memcpy(&bytes, &lanes, sizeof bytes);
    TransposeQuads(bytes);
    Sums packed;
    std::memcpy(&packed, &bytes, sizeof packed);
    for (int k = 0; k < 4; ++k) v[k] = packed >> (8 * k) & 255;
}

}  // namespace

uint8_t GreyRows[kGreyPixels];

void CopyGreyRows() {
#if defined(__SSE2__)
    // In squares of 16 x 16: four rounds of interleaving line i with line i + 8
    // turn 16 columns into 16 rows. The last band of rows overlaps the one above.
    for (int x0 = 0; x0 < kGreyWidth; x0 += 16) {
        for (int band = 0; band < 13; ++band) {
            const int y0 = band < 12 ? 16 * band : kGreyHeight - 16;
            __m128i lines[16];
            for (int i = 0; i < 16; ++i)
                lines[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(GreyBuffer + GreyIndex(x0 + i, y0)));
            for (int round = 0; round < 4; ++round) {
                __m128i next[16];
                for (int i = 0; i < 8; ++i) {
                    next[2 * i] = _mm_unpacklo_epi8(lines[i], lines[i + 8]);
                    next[2 * i + 1] = _mm_unpackhi_epi8(lines[i], lines[i + 8]);
                }
                for (int i = 0; i < 16; ++i) lines[i] = next[i];
            }
            for (int i = 0; i < 16; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(GreyRows + RowIndex(x0, y0 + i)), lines[i]);
        }
    }
#else
    constexpr int kTile = 40;  // both sides of a square stay in the cache
    for (int x0 = 0; x0 < kGreyWidth; x0 += kTile)
        for (int y0 = 0; y0 < kGreyHeight; y0 += kTile)
            for (int x = x0; x < x0 + kTile; ++x)
                for (int y = y0; y < y0 + kTile; ++y) GreyRows[RowIndex(x, y)] = GreyBuffer[GreyIndex(x, y)];
#endif
}

namespace {

// Round(sum / n) is (2 sum + n) div 2n: n is odd, so no mean lies halfway.
// That quotient is never a whole number and lies at least 1 / 2n from one.
// Worked out as 2 sum + n times the reciprocal of 2n in a type of p digits,
// both rounded, it is off by less than 255.5 * 2 * 2^-p < 2^(9 - p), so
// truncating it is exact where 2n <= 2^(p - 9) and 2 sum + n < 2^p is whole in
// the type: in floats (p = 24, eight to an AVX2 register) up to n = 2^14
// (radius 63), in doubles (p = 53, four to a register) at every radius.
constexpr bool MeansInFloats(int32_t n) { return n <= 1 << 14; }

// The narrow means divide x = sum + (n - 1) / 2 by n: the rounded mean, as n
// is odd. floor(x / n) is the high half of x * multiplier shifted right by
// shift: with e = multiplier * n - 2^(16 + shift) >= 0, x * multiplier /
// 2^(16 + shift) is x / n + x e / (n 2^(16 + shift)), and x / n lies at least
// 1 / n below the next whole number, so the quotient holds while x e <
// 2^(16 + shift).
struct NarrowDivision {
    uint16_t multiplier = 0;
    int shift = 0;
};

constexpr NarrowDivision FindNarrowDivision(int r) {
    const int64_t n = WindowPixels(r);
    const int64_t largest = 255 * n + n / 2;
    // The largest shift whose multiplier fits: a shift of 0 came out slower.
    for (int shift = 15; shift >= 0; --shift) {
        const int64_t power = int64_t{1} << (16 + shift);
        const int64_t multiplier = (power + n - 1) / n;
        if (multiplier <= UINT16_MAX && largest * (multiplier * n - power) < power)
            return {static_cast<uint16_t>(multiplier), shift};
    }
    return {};
}

constexpr bool EveryNarrowDivisionFound() {
    for (int r = 1; r <= kNarrowLargestRadius; ++r)
        if (FindNarrowDivision(r).multiplier == 0) return false;
    return true;
}
static_assert(EveryNarrowDivisionFound());

// Thirty-two quotients below 256, floor(x[k][i] * m / 2^(16 + kShift)), as
// bytes. In wasm the plain form widens, multiplies and narrows lane by lane;
// there the multiply widens by itself (extmul) and the narrowing saturates.
// GCC makes the plain form a 32-bit multiply of each half: its x86 code
// multiplies sixteen bits at a time.
template <int kShift>
__attribute__((always_inline)) inline void DivideToBytes(const Columns (&x)[2], uint16_t m, SumBytes& quotients) {
#if defined(__wasm_simd128__)
    v128_t halves[4];
    std::memcpy(halves, x, sizeof halves);
    const v128_t factor = wasm_i16x8_splat(static_cast<int16_t>(m));
    v128_t bytes[2];
    for (int k = 0; k < 2; ++k) {
        v128_t words[2];
        for (int j = 0; j < 2; ++j) {
            const v128_t low = wasm_u32x4_shr(wasm_u32x4_extmul_low_u16x8(halves[2 * k + j], factor), 16 + kShift);
            const v128_t high = wasm_u32x4_shr(wasm_u32x4_extmul_high_u16x8(halves[2 * k + j], factor), 16 + kShift);
            words[j] = wasm_u16x8_narrow_i32x4(low, high);
        }
        bytes[k] = wasm_u8x16_narrow_i16x8(words[0], words[1]);
    }
    std::memcpy(&quotients, bytes, sizeof quotients);
#else
    Columns v[2] = {x[0], x[1]};
    for (int k = 0; k < 2; ++k) {
#if defined(__SSE2__) && !defined(__clang__)
        typedef uint16_t Half __attribute__((vector_size(2 * kSums)));
        const __m128i factor = _mm_set1_epi16(static_cast<short>(m));
        Half low = __builtin_shufflevector(v[k], v[k], 0, 1, 2, 3, 4, 5, 6, 7);
        Half high = __builtin_shufflevector(v[k], v[k], 8, 9, 10, 11, 12, 13, 14, 15);
        low = reinterpret_cast<Half>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(low), factor));
        high = reinterpret_cast<Half>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(high), factor));
        v[k] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#else
        typedef uint32_t Wide __attribute__((vector_size(4 * kColumns)));
        v[k] = __builtin_convertvector(__builtin_convertvector(v[k], Wide) * m >> 16, Columns);
#endif
        v[k] >>= kShift;
    }
    NarrowBytes(v, quotients);
#endif
}

// The rounded means of the windows whose sums are sums, as bytes. The radius
// is a constant here: a shift by a variable came out lane by lane in the
// browser's build.
template <int kR>
__attribute__((always_inline)) inline void NarrowMeans(const Columns (&sums)[2], SumBytes& means) {
    constexpr NarrowDivision kDivision = FindNarrowDivision(kR);
    const Columns x[2] = {sums[0] + static_cast<uint16_t>(WindowPixels(kR) / 2),
                          sums[1] + static_cast<uint16_t>(WindowPixels(kR) / 2)};
    DivideToBytes<kDivision.shift>(x, kDivision.multiplier, means);
}

template <int kR>
__attribute__((always_inline)) inline void NarrowMeansIn(uint8_t* out) {
    WalkWindowSums<true>(kR, [&](int y, const uint16_t* prefix) {
        uint8_t* row = out + RowIndex(0, y);
        WalkNarrowRow(kR, prefix, [&](int x0, Columns (&sums)[2]) {
            SumBytes means;
            NarrowMeans<kR>(sums, means);
            std::memcpy(row + x0, &means, sizeof means);
        });
    });
}

template <int kR>
__attribute__((always_inline)) inline void NarrowMeansOfSums(const int32_t* sums, int count, uint8_t* out) {
    for (int at = 0; at < count; at += kRun) {
        const int run = std::min(kRun, count - at);
        uint16_t padded[kRun] = {};
        for (int i = 0; i < run; ++i) padded[i] = static_cast<uint16_t>(sums[at + i]);
        Columns v[2];
        std::memcpy(v, padded, sizeof v);
        SumBytes means;
        NarrowMeans<kR>(v, means);
        std::memcpy(out + at, &means, static_cast<size_t>(run));
    }
}

template <class Real>
__attribute__((always_inline)) inline void StoreMeans(const Sums (&sums)[4], int32_t n, Real inverse, uint8_t* to) {
    typedef Real Reals __attribute__((vector_size(sizeof(Real) * kSums)));
    Sums means[4];
    for (int k = 0; k < 4; ++k) {
        const Sums odd = sums[k] + sums[k] + n;
        means[k] = __builtin_convertvector(__builtin_convertvector(odd, Reals) * inverse, Sums);
    }
    StoreBytes(means, to);
}

template <class Real>
__attribute__((always_inline)) inline void MeansIn(int r, uint8_t* out) {
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    const Real inverse = Real{1} / static_cast<Real>(2 * n);
    WalkWindowSums(r, [&](int y, const int32_t* prefix) {
        uint8_t* row = out + RowIndex(0, y);
        WalkRow(r, prefix, [&](int x0, const Sums (&sums)[4]) { StoreMeans(sums, n, inverse, row + x0); });
    });
}

static_assert(MeansInFloats(WindowPixels(kSteppedLargestRadius)));

__attribute__((always_inline)) inline void SteppedMeansIn(int r, uint8_t* out) {
    const int32_t n = WindowPixels(r);
    const float inverse = 1.0f / static_cast<float>(2 * n);
    WalkSteppedSums(r, [&](int y, int x0, const Sums (&sums)[4]) {
        StoreMeans(sums, n, inverse, out + RowIndex(x0, y));
    });
}

// The same for sums given, 32 at a time (the last run padded).
template <class Real>
__attribute__((always_inline)) inline void MeansOfSumsIn(int r, const int32_t* sums, int count, uint8_t* out) {
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    const Real inverse = Real{1} / static_cast<Real>(2 * n);
    for (int at = 0; at < count; at += kRun) {
        const int run = std::min(kRun, count - at);
        int32_t padded[kRun] = {};
        std::memcpy(padded, sums + at, sizeof padded[0] * static_cast<size_t>(run));
        Sums v[4];
        std::memcpy(v, padded, sizeof v);
        uint8_t means[kRun];
        StoreMeans(v, n, inverse, means);
        std::memcpy(out + at, means, static_cast<size_t>(run));
    }
}

// Other files call these through the wrappers below (see WINDOW_PASS_CLONES).
// call(std::integral_constant<int, r>{}) for a narrow radius r. The calls are
// inlined, so that they go into each clone.
template <class Call>
__attribute__((always_inline)) inline void WithNarrowRadius(int r, Call call) {
    static_assert(kNarrowLargestRadius == 7, "a case for each narrow radius");
    switch (r) {
        case 1: call(std::integral_constant<int, 1>{}); break;
        case 2: call(std::integral_constant<int, 2>{}); break;
        case 3: call(std::integral_constant<int, 3>{}); break;
        case 4: call(std::integral_constant<int, 4>{}); break;
        case 5: call(std::integral_constant<int, 5>{}); break;
        case 6: call(std::integral_constant<int, 6>{}); break;
        case 7: call(std::integral_constant<int, 7>{}); break;
        default: break;
    }
}

WINDOW_PASS_CLONES void Means(int r, uint8_t* out) {
    if (NarrowSums(r))
        WithNarrowRadius(r, [&](auto radius) __attribute__((always_inline)) { NarrowMeansIn<radius()>(out); });
    else if (SteppedSums(r))
        SteppedMeansIn(r, out);
    else if (MeansInFloats((2 * r + 1) * (2 * r + 1)))
        MeansIn<float>(r, out);
    else
        MeansIn<double>(r, out);
}

WINDOW_PASS_CLONES void MeansOfSums(int r, const int32_t* sums, int count, uint8_t* out) {
    if (NarrowSums(r))
        WithNarrowRadius(r, [&](auto radius)
                                __attribute__((always_inline)) { NarrowMeansOfSums<radius()>(sums, count, out); });
    else if (MeansInFloats((2 * r + 1) * (2 * r + 1)))
        MeansOfSumsIn<float>(r, sums, count, out);
    else
        MeansOfSumsIn<double>(r, sums, count, out);
}

// p > sum / n in reals is p * n > sum for these integers (below 2^24; for the
// narrow radii below 2^16).
__attribute__((always_inline)) inline void NarrowThresholdsIn(int r, uint8_t* out) {
    const Columns n = Columns{} + static_cast<uint16_t>(WindowPixels(r));
    WalkWindowSums<true>(r, [&](int y, const uint16_t* prefix) {
        const uint8_t* own = GreyRows + RowIndex(0, y);
        uint8_t* row = out + RowIndex(0, y);
        WalkNarrowRow(r, prefix, [&](int x0, Columns (&sums)[2]) {
            for (int k = 0; k < 2; ++k) {
                RowBytes pixels;
                std::memcpy(&pixels, own + x0 + kColumns * k, sizeof pixels);
                Columns own_values;
                WidenBytes(pixels, own_values);
                sums[k] = __builtin_convertvector(own_values * n > sums[k], Columns) & 255;
            }
            SumBytes white;
            NarrowBytes(sums, white);
            std::memcpy(row + x0, &white, sizeof white);
        });
    });
}

// The threshold of 32 pixels from own against their window sums.
__attribute__((always_inline)) inline void StoreThresholds(const Sums (&sums)[4], int32_t n, const uint8_t* own,
                                                           uint8_t* to) {
    Sums white[4];
    LoadBytes(white, own);
    for (int k = 0; k < 4; ++k) white[k] = (white[k] * n > sums[k]) & 255;
    StoreBytes(white, to);
}

WINDOW_PASS_CLONES void Thresholds(int r, uint8_t* out) {
    const int32_t n = WindowPixels(r);
    if (NarrowSums(r)) {
        NarrowThresholdsIn(r, out);
    } else if (SteppedSums(r)) {
        WalkSteppedSums(r, [&](int y, int x0, const Sums (&sums)[4]) {
            StoreThresholds(sums, n, GreyRows + RowIndex(x0, y), out + RowIndex(x0, y));
        });
    } else {
        WalkWindowSums(r, [&](int y, const int32_t* prefix) {
            WalkRow(r, prefix, [&](int x0, const Sums (&sums)[4]) {
                StoreThresholds(sums, n, GreyRows + RowIndex(x0, y), out + RowIndex(x0, y));
            });
        });
    }
}

}  // namespace

void WindowMeans(int r, uint8_t* out) { Means(r, out); }
void WindowMeansOfSums(int r, const int32_t* sums, int count, uint8_t* out) { MeansOfSums(r, sums, count, out); }
void WindowThresholds(int r, uint8_t* out) { Thresholds(r, out); }

namespace {

// Every pass: the values of the interior from GreyBuffer, then the interior drawn.
void RunPass(void (*window_values)(int r, uint8_t* out)) {
    const int r = Radius;
    if (!HasInterior(r)) return;
    CopyGreyRows();
    window_values(r, PassResult);
    DrawInterior(r);
}

}  // namespace

void MedianPass() { RunPass(WindowMedians); }
void MeanPass() { RunPass(WindowMeans); }
void ThresholdPass() { RunPass(WindowThresholds); }
