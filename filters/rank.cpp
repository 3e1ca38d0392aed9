// Window medians: sorted columns for 3 x 3 and selection networks for 5 x 5
// and 7 x 7, each on a run of pixels of a row at once; for the rest histograms
// that slide, so no pixel pays for its window's area.
#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/grey.h"
#include "filters/network.h"
#include "filters/window.h"

namespace {

// ---- Small windows: one network evaluation gives 16 medians along a row ----

#if defined(__SSE2__)
typedef __m128i Lanes;
__attribute__((always_inline)) inline Lanes LanesMin(Lanes a, Lanes b) { return _mm_min_epu8(a, b); }
__attribute__((always_inline)) inline Lanes LanesMax(Lanes a, Lanes b) { return _mm_max_epu8(a, b); }
#else
typedef uint8_t Lanes __attribute__((vector_size(16)));
__attribute__((always_inline)) inline Lanes LanesMin(Lanes a, Lanes b) { return a < b ? a : b; }
__attribute__((always_inline)) inline Lanes LanesMax(Lanes a, Lanes b) { return a < b ? b : a; }
#endif

constexpr int kLanes = 16;

template <int kR>
struct NetworkFor {
    static constexpr int kSide = 2 * kR + 1;
    static constexpr int kInputs = kSide * kSide;
    static constexpr int kComparators = kR == 2 ? 191 : 543;
    static constexpr auto kNet = BuildMedianNetwork<kInputs, kComparators>();
};

// Clang nests a fold expression as deep as it is long and stops at 256, so
// the ops go in folds of at most kOpsPerFold.
constexpr size_t kOpsPerFold = 128;

template <int kR, size_t kFirst, size_t... I>
__attribute__((always_inline)) inline void RunOps(Lanes* v, std::index_sequence<I...>) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    ((v[net.ops[kFirst + I].dst] = net.ops[kFirst + I].is_max
                                       ? LanesMax(v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])
                                       : LanesMin(v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])),
     ...);
}

template <int kR, size_t... F>
__attribute__((always_inline)) inline void RunNetwork(Lanes* v, std::index_sequence<F...>) {
    constexpr size_t count = NetworkFor<kR>::kNet.op_count;
    (RunOps<kR, F * kOpsPerFold>(v, std::make_index_sequence<std::min(kOpsPerFold, count - F * kOpsPerFold)>{}), ...);
}

// Medians of the 16 pixels (x0, y) .. (x0 + 15, y).
template <int kR>
__attribute__((always_inline)) inline void NetworkBlock(int x0, int y, uint8_t* out) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    Lanes v[net.value_count];
    int w = 0;
    for (int dx = -kR; dx <= kR; ++dx)
        for (int dy = -kR; dy <= kR; ++dy) std::memcpy(&v[w++], GreyRows + RowIndex(x0 + dx, y + dy), kLanes);
    RunNetwork<kR>(v, std::make_index_sequence<(net.op_count + kOpsPerFold - 1) / kOpsPerFold>{});
    std::memcpy(out + RowIndex(x0, y), &v[net.median], kLanes);
}

template <int kR>
__attribute__((always_inline)) inline void NetworkRows(uint8_t* out) {
    constexpr int last_x = kGreyWidth - 1 - kR;
    for (int y = kR; y <= kGreyHeight - 1 - kR; ++y) {
        for (int x0 = kR;; x0 += kLanes) {
            // The last block overlaps the one before: the same medians again.
            if (x0 + kLanes - 1 > last_x) x0 = last_x - kLanes + 1;
            NetworkBlock<kR>(x0, y, out);
            if (x0 == last_x - kLanes + 1) break;
        }
    }
}

// One function with clones for both networks (see WINDOW_PASS_CLONES), each
// network inlined once, the last block of a row included.
WINDOW_PASS_CLONES void NetworkMedians(int r, uint8_t* out) {
    if (r == 2)
        NetworkRows<2>(out);
    else
        NetworkRows<3>(out);
}

// ---- 3 x 3: sorted columns, 32 pixels of a row at once ----

// The helpers take and give the 32-byte vectors by reference: clang rejects
// them by value between a clone with AVX and a helper without, inlined or not.
typedef uint8_t Wide __attribute__((vector_size(32)));
constexpr int kWide = 32;
__attribute__((always_inline)) inline void WideMin(Wide& to, const Wide& a, const Wide& b) { to = a < b ? a : b; }
__attribute__((always_inline)) inline void WideMax(Wide& to, const Wide& a, const Wide& b) { to = a < b ? b : a; }

// The middle one of a, b and c.
__attribute__((always_inline)) inline void Middle(Wide& to, const Wide& a, const Wide& b, const Wide& c) {
    Wide low, high;
    WideMax(high, a, b);
    WideMin(high, high, c);
    WideMin(low, a, b);
    WideMax(to, low, high);
}

// With each column of the window sorted, the median is the middle one of the
// largest of the smallest, the middle of the middles and the smallest of the
// largest.
WINDOW_PASS_CLONES void Medians3x3(uint8_t* out) {
    constexpr int last_x = kGreyWidth - 2;
    for (int y = 1; y <= kGreyHeight - 2; ++y) {
        for (int x0 = 1;; x0 += kWide) {
            // The last block overlaps the one before: the same medians again.
            if (x0 + kWide - 1 > last_x) x0 = last_x - kWide + 1;
            Wide low[3], middle[3], high[3];
            for (int dx = -1; dx <= 1; ++dx) {
                Wide a, b, c;
                std::memcpy(&a, GreyRows + RowIndex(x0 + dx, y - 1), kWide);
                std::memcpy(&b, GreyRows + RowIndex(x0 + dx, y), kWide);
                std::memcpy(&c, GreyRows + RowIndex(x0 + dx, y + 1), kWide);
                Wide ab_low, ab_high, ab_high_c_low;
                WideMin(ab_low, a, b);
                WideMax(ab_high, a, b);
                WideMin(low[dx + 1], ab_low, c);
                WideMax(high[dx + 1], ab_high, c);
                WideMin(ab_high_c_low, ab_high, c);
                WideMax(middle[dx + 1], ab_low, ab_high_c_low);
            }
            Wide largest_low, middle_middle, smallest_high, result;
            WideMin(smallest_high, high[0], high[1]);
            WideMin(smallest_high, smallest_high, high[2]);
            Middle(middle_middle, middle[0], middle[1], middle[2]);
            WideMax(largest_low, low[0], low[1]);
            WideMax(largest_low, largest_low, low[2]);
            Middle(result, largest_low, middle_middle, smallest_high);
            std::memcpy(out + RowIndex(x0, y), &result, kWide);
            if (x0 == last_x - kWide + 1) break;
        }
    }
}

// ---- Larger windows: sliding histograms, coarse (16 bins) over fine (256) ----

// The histograms of the 2r + 1 pixels of each column within the current band
// of rows, and the window's own as it slides along a row. A fine segment of
// the window (the 16 values of one coarse bin) is brought up to date only when
// the median falls into it.
alignas(32) uint16_t ColumnFine[kGreyWidth][256];
alignas(32) uint16_t ColumnCoarse[kGreyWidth][16];
alignas(32) uint16_t WindowCoarse[16];
alignas(32) uint16_t WindowFine[16][16];
int FineAt[16];  // the column each segment of WindowFine was last brought up to

__attribute__((always_inline)) inline void AddBins(uint16_t* __restrict dst, const uint16_t* __restrict add) {
    for (int i = 0; i < 16; ++i) dst[i] = static_cast<uint16_t>(dst[i] + add[i]);
}
__attribute__((always_inline)) inline void SlideBins(uint16_t* __restrict dst, const uint16_t* __restrict add,
                                                     const uint16_t* __restrict sub) {
    for (int i = 0; i < 16; ++i) dst[i] = static_cast<uint16_t>(dst[i] + add[i] - sub[i]);
}

// The number of leading bins whose running total stays within limit, with
// that total in *within. The 16 bins must hold more than limit in all, so the
// answer is below 16.
__attribute__((always_inline)) inline int BinsWithin(const uint16_t* bins, int limit, int* within) {
#if defined(__SSE2__)
    // Running totals of both halves by shifts, compared biased so that the
    // signed comparison orders totals up to 65535.
    __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(bins));
    __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(bins + 8));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i lo_total = _mm_shufflehi_epi16(lo, 0xFF);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(lo_total, lo_total));
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i top = _mm_set1_epi16(static_cast<int16_t>(limit ^ 0x8000));
    const unsigned above = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_xor_si128(lo, bias), top))) |
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_xor_si128(hi, bias), top))) << 16;
    alignas(16) uint16_t totals[24];
    totals[7] = 0;
    _mm_store_si128(reinterpret_cast<__m128i*>(totals + 8), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(totals + 16), hi);
    const int count = __builtin_ctz(above) >> 1;
    *within = totals[7 + count];
    return count;
#else
    int count = 0, total = 0;
    while (total + bins[count] <= limit) total += bins[count++];
    *within = total;
    return count;
#endif
}

__attribute__((always_inline)) inline void CountRow(int y, int sign) {
    const uint8_t* values = GreyRows + RowIndex(0, y);
    for (int x = 0; x < kGreyWidth; ++x) {
        const uint8_t v = values[x];
        ColumnFine[x][v] = static_cast<uint16_t>(ColumnFine[x][v] + sign);
        ColumnCoarse[x][v >> 4] = static_cast<uint16_t>(ColumnCoarse[x][v >> 4] + sign);
    }
}

WINDOW_PASS_CLONES void HistogramMedians(int r, uint8_t* out) {
    const int side = 2 * r + 1;
    const int rank = (side * side - 1) / 2;  // values below the median, at most
    const int last_x = kGreyWidth - 1 - r, last_y = kGreyHeight - 1 - r;
    std::memset(ColumnFine, 0, sizeof ColumnFine);
    std::memset(ColumnCoarse, 0, sizeof ColumnCoarse);
    for (int wy = 0; wy < side; ++wy) CountRow(wy, +1);
    for (int y = r; y <= last_y; ++y) {
        if (y > r) {
            CountRow(y - r - 1, -1);
            CountRow(y + r, +1);
        }
        std::memset(WindowCoarse, 0, sizeof WindowCoarse);
        for (int wx = 0; wx < side; ++wx) AddBins(WindowCoarse, ColumnCoarse[wx]);
        for (int& at : FineAt) at = -kGreyWidth;
        uint8_t* row_out = out + RowIndex(0, y);
        for (int x = r; x <= last_x; ++x) {
            if (x > r) SlideBins(WindowCoarse, ColumnCoarse[x + r], ColumnCoarse[x - r - 1]);
            int below = 0;
            const int s = BinsWithin(WindowCoarse, rank, &below);
            uint16_t* fine = WindowFine[s];
            const int at = FineAt[s];
            // Catching up costs two rows of bins a column, starting anew one a column.
            if (2 * (x - at) <= side) {
                for (int xx = at + 1; xx <= x; ++xx) SlideBins(fine, ColumnFine[xx + r] + 16 * s, ColumnFine[xx - r - 1] + 16 * s);
            } else {
                std::memset(fine, 0, 16 * sizeof(uint16_t));
                for (int wx = x - r; wx <= x + r; ++wx) AddBins(fine, ColumnFine[wx] + 16 * s);
            }
            FineAt[s] = x;
            int below_fine = 0;
            const int b = BinsWithin(fine, rank - below, &below_fine);
            row_out[x] = static_cast<uint8_t>(16 * s + b);
        }
    }
}

}  // namespace

void WindowMedians(int r, uint8_t* out) {
    switch (r) {
        case 0:
            // A window of one pixel: the picture itself.
            std::memcpy(out, GreyRows, sizeof GreyRows);
            break;
        case 1: Medians3x3(out); break;
        case 2:
        case 3: NetworkMedians(r, out); break;
        default: HistogramMedians(r, out); break;
    }
}
