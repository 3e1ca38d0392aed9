// Window medians of the small windows: sorted columns for 3 x 3 and merges of
// sorted columns for 5 x 5, 7 x 7 and 9 x 9, each on a run of pixels of a row
// at once.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "filters/grey.h"
#include "filters/network.h"
#include "filters/rank_parts.h"
#include "filters/window.h"

namespace {

// ---- Small windows: one network evaluation gives 32 values along a row ----

// 32 lanes: one AVX2 operation each, two SSE2 ones in the plain copy. Taken
// and given by reference: clang rejects 32-byte vectors by value between a
// clone with AVX and a helper without, inlined or not.
typedef uint8_t Lanes __attribute__((vector_size(32)));
__attribute__((always_inline)) inline void LanesMin(Lanes& to, const Lanes& a, const Lanes& b) { to = a < b ? a : b; }
__attribute__((always_inline)) inline void LanesMax(Lanes& to, const Lanes& a, const Lanes& b) { to = a < b ? b : a; }

constexpr int kLanes = 32;

// The networks index a small array of vectors with constants only, hundreds of
// times in a row: clang's pointer-overflow check on each took minutes to compile.
#if defined(__clang__)
#define NO_POINTER_CHECKS __attribute__((no_sanitize("pointer-overflow")))
#else
#define NO_POINTER_CHECKS
#endif

// Rows of a stage's results: plane k holds, at x, rank k of what the stage
// keeps for position x. Each row of the picture goes through all stages.
constexpr int kPlane = kGreyWidth;

// Clang nests a fold expression as deep as it is long and stops at 256, so
// the ops go in folds of at most kOpsPerFold.
constexpr size_t kOpsPerFold = 128;

template <class S, size_t kFirst, size_t... I>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void RunOps(Lanes* v, std::index_sequence<I...>) {
    constexpr const auto& net = S::kNet;
    ((net.ops[kFirst + I].is_max
          ? LanesMax(v[net.ops[kFirst + I].dst], v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])
          : LanesMin(v[net.ops[kFirst + I].dst], v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])),
     ...);
}

template <class S, size_t... F>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void RunNetwork(Lanes* v, std::index_sequence<F...>) {
    constexpr size_t count = S::kNet.op_count;
    (RunOps<S, F * kOpsPerFold>(v, std::make_index_sequence<std::min(kOpsPerFold, count - F * kOpsPerFold)>{}),
     ...);
}

// Run and rank of each input of S, for the unrolled loads.
template <class S>
struct InputsOf {
    static constexpr auto kRun = [] {
        std::array<int, S::kInputs> run{};
        int w = 0;
        for (size_t c = 0; c < S::kRunLengths.size(); ++c)
            for (int k = 0; k < S::kRunLengths[c]; ++k) run[w++] = static_cast<int>(c);
        return run;
    }();
    static constexpr auto kRank = [] {
        std::array<int, S::kInputs> rank{};
        int w = 0;
        for (size_t c = 0; c < S::kRunLengths.size(); ++c)
            for (int k = 0; k < S::kRunLengths[c]; ++k) rank[w++] = k;
        return rank;
    }();
};

// One stage on the 32 positions x0 .. x0 + 31: run c of S read from planes
// in[c] + shift[c] + x0 (its ranks kPlane apart), the outputs written to
// planes at out + x0. Loads and stores unrolled, so that the values stay in
// registers.
template <class S, size_t kRuns, size_t... W, size_t... O>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void StageBlock(const std::array<const uint8_t*, kRuns>& in,
                                                                        const std::array<int, kRuns>& shift,
                                                                        uint8_t* out, int x0,
                                                                        std::index_sequence<W...>,
                                                                        std::index_sequence<O...>) {
    static_assert(kRuns == S::kRunLengths.size());
    constexpr const auto& net = S::kNet;
    Lanes v[net.value_count];
    using In = InputsOf<S>;
    (std::memcpy(&v[W], in[In::kRun[W]] + (shift[In::kRun[W]] + x0 + In::kRank[W] * kPlane), kLanes), ...);
    RunNetwork<S>(v, std::make_index_sequence<(net.op_count + kOpsPerFold - 1) / kOpsPerFold>{});
    (std::memcpy(out + (x0 + static_cast<int>(O) * kPlane), &v[net.outputs[O]], kLanes), ...);
}

// The stage at every position first_x .. last_x (at least 32 of them), run c
// taken shift[c] positions along (first_x + shift[c] >= 0).
template <class S, size_t kRuns>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void Stage(int first_x, int last_x,
                                                                   const std::array<const uint8_t*, kRuns>& in,
                                                                   const std::array<int, kRuns>& shift, uint8_t* out) {
    for (int x0 = first_x;; x0 += kLanes) {
        // The last block overlaps the one before: the same values again.
        if (x0 + kLanes - 1 > last_x) x0 = last_x - kLanes + 1;
        StageBlock<S>(in, shift, out, x0, std::make_index_sequence<S::kInputs>{},
                      std::make_index_sequence<S::kOutputs>{});
        if (x0 == last_x - kLanes + 1) break;
    }
}

// 5 x 5, 7 x 7 and 9 x 9 by sorted runs shared between neighbouring windows. Each
// stage merges sorted runs (MergeSelection: an odd-even merge pruned to the
// ranks kept), so every value is exact. It is fast because the work is shared:
// the 2r values of a column that two rows' windows share are sorted once, the
// column of each row once for the 2r + 1 windows that hold it, a merge of
// columns once for the windows that hold them; and because a stage keeps only
// the ranks that can still be the median:
//   window x, 5 x 5: quad(x - 2) and column x + 2, where quad(x) merges
//     pair(x) and pair(x + 2) and pair(x) merges columns x and x + 1.
//   window x, 7 x 7: six(x - 3) and column x + 3, six(x) merging quad(x) and
//     pair(x + 4).
//   window x, 9 x 9: eight(x - 4) and column x + 4, eight(x) merging quad(x)
//     and quad(x + 4).
// Rank t of a run and m values more comes from ranks t - m .. t of the run (a
// value below has fewer than t values under it, one above more than t), so a
// run is cut to those, which moves the ranks asked of the next stage down by
// t - m.
using Shared5 = MergeSelection<0, 3, 1, 1, 1, 1>;
using Column5 = MergeSelection<0, 4, 4, 1>;
using Pair5 = MergeSelection<0, 9, 5, 5>;
using Quad5 = MergeSelection<7, 12, 10, 10>;     // ranks 7 .. 12 of 20
using Median5 = MergeSelection<5, 5, 6, 5>;      // 12 - 7
using Shared7 = MergeSelection<0, 5, 1, 1, 1, 1, 1, 1>;
using Column7 = MergeSelection<0, 6, 6, 1>;
using Pair7 = MergeSelection<0, 13, 7, 7>;
using Quad7 = MergeSelection<3, 24, 14, 14>;     // ranks 3 .. 24 of 28
using Six7 = MergeSelection<14, 21, 22, 14>;     // ranks 17 .. 24 of 42, 17 - 3
using Median7 = MergeSelection<7, 7, 8, 7>;      // 24 - 17
using Shared9 = MergeSelection<0, 7, 1, 1, 1, 1, 1, 1, 1, 1>;
using Column9 = MergeSelection<0, 8, 8, 1>;
using Pair9 = MergeSelection<0, 17, 9, 9>;
using Quad9 = MergeSelection<0, 35, 18, 18>;
using Eight9 = MergeSelection<31, 40, 36, 36>;   // ranks 31 .. 40 of 72
using Median9 = MergeSelection<9, 9, 10, 9>;     // 40 - 31
// Min and max operations for 32 medians of two rows, against 2 * 202,
// 2 * 590 and 2 * 1324 of a median network on each window from scratch.
static_assert(Shared5::kNet.op_count +
                  2 * (Column5::kNet.op_count + Pair5::kNet.op_count + Quad5::kNet.op_count +
                       Median5::kNet.op_count) ==
              170);
static_assert(Shared7::kNet.op_count +
                  2 * (Column7::kNet.op_count + Pair7::kNet.op_count + Quad7::kNet.op_count +
                       Six7::kNet.op_count + Median7::kNet.op_count) ==
              508);
static_assert(Shared9::kNet.op_count +
                  2 * (Column9::kNet.op_count + Pair9::kNet.op_count + Quad9::kNet.op_count +
                       Eight9::kNet.op_count + Median9::kNet.op_count) ==
              778);
// The rows go in pairs, sharing the sort of the 2r rows their windows share.
static_assert((kGreyHeight - 4) % 2 == 0 && (kGreyHeight - 6) % 2 == 0 && (kGreyHeight - 8) % 2 == 0);

NO_POINTER_CHECKS __attribute__((always_inline)) inline void Rows5x5(uint8_t* out) {
    constexpr int kW = kGreyWidth;
    alignas(32) uint8_t shared[4 * kPlane], column[5 * kPlane], pair[10 * kPlane], quad[6 * kPlane];
    for (int y = 2; y <= kGreyHeight - 3; y += 2) {
        const uint8_t* row = GreyRows + RowIndex(0, y - 1);
        Stage<Shared5, 4>(0, kW - 1, {row, row + kW, row + 2 * kW, row + 3 * kW}, {0, 0, 0, 0}, shared);
        for (int half = 0; half < 2; ++half) {
            const uint8_t* last = GreyRows + RowIndex(0, half == 0 ? y - 2 : y + 3);
            Stage<Column5, 2>(0, kW - 1, {shared, last}, {0, 0}, column);
            Stage<Pair5, 2>(0, kW - 3, {column, column}, {0, 1}, pair);
            Stage<Quad5, 2>(0, kW - 5, {pair, pair}, {0, 2}, quad);
            Stage<Median5, 2>(2, kW - 3, {quad, column}, {-2, 2}, out + RowIndex(0, y + half));
        }
    }
}

NO_POINTER_CHECKS __attribute__((always_inline)) inline void Rows7x7(uint8_t* out) {
    constexpr int kW = kGreyWidth;
    alignas(32) uint8_t shared[6 * kPlane], column[7 * kPlane], pair[14 * kPlane], quad[22 * kPlane],
        six[8 * kPlane];
    for (int y = 3; y <= kGreyHeight - 4; y += 2) {
        const uint8_t* row = GreyRows + RowIndex(0, y - 2);
        Stage<Shared7, 6>(0, kW - 1, {row, row + kW, row + 2 * kW, row + 3 * kW, row + 4 * kW, row + 5 * kW},
                          {0, 0, 0, 0, 0, 0}, shared);
        for (int half = 0; half < 2; ++half) {
            const uint8_t* last = GreyRows + RowIndex(0, half == 0 ? y - 3 : y + 4);
            Stage<Column7, 2>(0, kW - 1, {shared, last}, {0, 0}, column);
            Stage<Pair7, 2>(0, kW - 3, {column, column}, {0, 1}, pair);
            Stage<Quad7, 2>(0, kW - 7, {pair, pair}, {0, 2}, quad);
            Stage<Six7, 2>(0, kW - 7, {quad, pair}, {0, 4}, six);
            Stage<Median7, 2>(3, kW - 4, {six, column}, {-3, 3}, out + RowIndex(0, y + half));
        }
    }
}

NO_POINTER_CHECKS __attribute__((always_inline)) inline void Rows9x9(uint8_t* out) {
    constexpr int kW = kGreyWidth;
    alignas(32) uint8_t shared[8 * kPlane], column[9 * kPlane], pair[18 * kPlane], quad[36 * kPlane],
        eight[10 * kPlane];
    for (int y = 4; y <= kGreyHeight - 5; y += 2) {
        const uint8_t* row = GreyRows + RowIndex(0, y - 3);
        Stage<Shared9, 8>(0, kW - 1,
                          {row, row + kW, row + 2 * kW, row + 3 * kW, row + 4 * kW, row + 5 * kW, row + 6 * kW,
                           row + 7 * kW},
                          {0, 0, 0, 0, 0, 0, 0, 0}, shared);
        for (int half = 0; half < 2; ++half) {
            const uint8_t* last = GreyRows + RowIndex(0, half == 0 ? y - 4 : y + 5);
            Stage<Column9, 2>(0, kW - 1, {shared, last}, {0, 0}, column);
            Stage<Pair9, 2>(0, kW - 3, {column, column}, {0, 1}, pair);
            Stage<Quad9, 2>(0, kW - 5, {pair, pair}, {0, 2}, quad);
            Stage<Eight9, 2>(0, kW - 9, {quad, quad}, {0, 4}, eight);
            Stage<Median9, 2>(4, kW - 5, {eight, column}, {-4, 4}, out + RowIndex(0, y + half));
        }
    }
}

// Each stage inlined once in each copy (see MedianCode).
__attribute__((always_inline)) inline void NetworkMediansOf(int r, uint8_t* out) {
    if (r == 2)
        Rows5x5(out);
    else if (r == 3)
        Rows7x7(out);
    else
        Rows9x9(out);
}
void NetworkMediansPortable(int r, uint8_t* out) { NetworkMediansOf(r, out); }
#if defined(VGALAB_MEDIAN_CODES)
MEDIAN_AVX2 void NetworkMediansAvx2(int r, uint8_t* out) { NetworkMediansOf(r, out); }
#endif

// ---- 3 x 3: sorted columns, a run of pixels of a row at once ----

// The helpers take and give the vectors by reference: clang rejects wide
// vectors by value between code for the wider instructions and a helper
// without, inlined or not.
template <class V>
__attribute__((always_inline)) inline void WideMin(V& to, const V& a, const V& b) { to = a < b ? a : b; }
template <class V>
__attribute__((always_inline)) inline void WideMax(V& to, const V& a, const V& b) { to = a < b ? b : a; }

// The middle one of a, b and c.
template <class V>
__attribute__((always_inline)) inline void Middle(V& to, const V& a, const V& b, const V& c) {
    V low, high;
    WideMax(high, a, b);
    WideMin(high, high, c);
    WideMin(low, a, b);
    WideMax(to, low, high);
}

// The median from the window's sorted columns: the middle one of the largest
// of the smallest, the middle of the middles and the smallest of the largest.
template <class V>
__attribute__((always_inline)) inline void MedianOfSorted(V& to, const V (&low)[3], const V (&middle)[3],
                                                          const V (&high)[3]) {
    V largest_low, middle_middle, smallest_high;
    WideMin(smallest_high, high[0], high[1]);
    WideMin(smallest_high, smallest_high, high[2]);
    Middle(middle_middle, middle[0], middle[1], middle[2]);
    WideMax(largest_low, low[0], low[1]);
    WideMax(largest_low, largest_low, low[2]);
    Middle(to, largest_low, middle_middle, smallest_high);
}

// The smallest, middle and largest of c and a sorted pair.
template <class V>
__attribute__((always_inline)) inline void SortWithPair(V& low, V& middle, V& high, const V& pair_low,
                                                        const V& pair_high, const V& c) {
    V high_c_low;
    WideMin(low, pair_low, c);
    WideMax(high, pair_high, c);
    WideMin(high_c_low, pair_high, c);
    WideMax(middle, pair_low, high_c_low);
}

// Sorted columns, V a run of pixels along a row (32 in the portable copy and
// with AVX2, 64 with AVX-512), two rows at a time: the columns of rows y and
// y + 1 share two values, sorted once.
template <class V>
__attribute__((always_inline)) inline void Medians3x3Of(uint8_t* out) {
    constexpr int kWide = sizeof(V);
    constexpr int last_x = kGreyWidth - 2;
    static_assert((kGreyHeight - 2) % 2 == 0, "rows in pairs");
    for (int y = 1; y <= kGreyHeight - 2; y += 2) {
        for (int x0 = 1;; x0 += kWide) {
            // The last block overlaps the one before: the same medians again.
            if (x0 + kWide - 1 > last_x) x0 = last_x - kWide + 1;
            V low[2][3], middle[2][3], high[2][3];
            for (int dx = -1; dx <= 1; ++dx) {
                V above, top, bottom, below, pair_low, pair_high;
                std::memcpy(&above, GreyRows + RowIndex(x0 + dx, y - 1), kWide);
                std::memcpy(&top, GreyRows + RowIndex(x0 + dx, y), kWide);
                std::memcpy(&bottom, GreyRows + RowIndex(x0 + dx, y + 1), kWide);
                std::memcpy(&below, GreyRows + RowIndex(x0 + dx, y + 2), kWide);
                WideMin(pair_low, top, bottom);
                WideMax(pair_high, top, bottom);
                SortWithPair(low[0][dx + 1], middle[0][dx + 1], high[0][dx + 1], pair_low, pair_high, above);
                SortWithPair(low[1][dx + 1], middle[1][dx + 1], high[1][dx + 1], pair_low, pair_high, below);
            }
            V upper, lower;
            MedianOfSorted(upper, low[0], middle[0], high[0]);
            MedianOfSorted(lower, low[1], middle[1], high[1]);
            std::memcpy(out + RowIndex(x0, y), &upper, kWide);
            std::memcpy(out + RowIndex(x0, y + 1), &lower, kWide);
            if (x0 == last_x - kWide + 1) break;
        }
    }
}
typedef uint8_t Wide32 __attribute__((vector_size(32)));
void Medians3x3Portable(uint8_t* out) { Medians3x3Of<Wide32>(out); }
#if defined(VGALAB_MEDIAN_CODES)
MEDIAN_AVX2 void Medians3x3Avx2(uint8_t* out) { Medians3x3Of<Wide32>(out); }
typedef uint8_t Wide64 __attribute__((vector_size(64)));
MEDIAN_AVX512 void Medians3x3Avx512(uint8_t* out) { Medians3x3Of<Wide64>(out); }
#endif

}  // namespace

void SmallWindowMedians(int r, uint8_t* out) {
    const MedianCode code = MedianCodeInUse();
#if defined(VGALAB_MEDIAN_CODES)
    if (r == 1 && code == MedianCode::kAvx512) return Medians3x3Avx512(out);
    if (r == 1 && code == MedianCode::kAvx2) return Medians3x3Avx2(out);
    // The merges gain nothing from AVX-512 that is worth a third copy.
    if (r > 1 && code != MedianCode::kPortable) return NetworkMediansAvx2(r, out);
#endif
    if (r == 1)
        Medians3x3Portable(out);
    else
        NetworkMediansPortable(r, out);
}
