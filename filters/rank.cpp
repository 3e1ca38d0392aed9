// Window medians: sorted columns for 3 x 3 and selection networks for 5 x 5
// and 7 x 7, each on a run of pixels of a row at once; for the rest histograms
// that slide, so no pixel pays for its window's area.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/grey.h"
#include "filters/network.h"
#include "filters/window.h"

namespace {

// ---- Small windows: one network evaluation gives 32 medians along a row ----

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
NO_POINTER_CHECKS __attribute__((always_inline)) inline void RunOps(Lanes* v, std::index_sequence<I...>) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    ((net.ops[kFirst + I].is_max
          ? LanesMax(v[net.ops[kFirst + I].dst], v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])
          : LanesMin(v[net.ops[kFirst + I].dst], v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])),
     ...);
}

template <int kR, size_t... F>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void RunNetwork(Lanes* v, std::index_sequence<F...>) {
    constexpr size_t count = NetworkFor<kR>::kNet.op_count;
    (RunOps<kR, F * kOpsPerFold>(v, std::make_index_sequence<std::min(kOpsPerFold, count - F * kOpsPerFold)>{}), ...);
}

// Medians of the 32 pixels (x0, y) .. (x0 + 31, y).
template <int kR>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void NetworkBlock(int x0, int y, uint8_t* out) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    Lanes v[net.value_count];
    int w = 0;
    for (int dx = -kR; dx <= kR; ++dx)
        for (int dy = -kR; dy <= kR; ++dy) std::memcpy(&v[w++], GreyRows + RowIndex(x0 + dx, y + dy), kLanes);
    RunNetwork<kR>(v, std::make_index_sequence<(net.op_count + kOpsPerFold - 1) / kOpsPerFold>{});
    std::memcpy(out + RowIndex(x0, y), &v[net.median], kLanes);
}

template <int kR>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void NetworkRows(uint8_t* out) {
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

// The counts of the 2r + 1 pixels of each column within the current band of
// rows, kept as running totals over the bins (bin j counts the values up to j,
// within their coarse bin for the fine counts): a value entering a column adds
// a row of ones from its bin on, and the window's totals are sums of its
// columns', so finding the bin that holds the median is one comparison of 16
// totals, with no adding up per pixel. A column holds at most 199 values, so
// its fine counts fit in bytes, which halves what the band and the rows read;
// they are kept by coarse bin first, so that a row whose median stays within
// one coarse bin reads them in order.
alignas(32) uint8_t ColumnFine[16][kGreyWidth][16];
alignas(32) uint16_t ColumnCoarse[kGreyWidth][16];
// The window's fine segments (the 16 values of one coarse bin), each brought up
// to date only when the median falls into it.
alignas(32) uint16_t WindowFine[16][16];
int FineAt[16];  // the column each segment of WindowFine was last brought up to

// Row k: ones from bin k on.
template <class T>
constexpr auto OnesFromTable() {
    std::array<std::array<T, 16>, 16> rows{};
    for (int k = 0; k < 16; ++k)
        for (int j = k; j < 16; ++j) rows[k][j] = 1;
    return rows;
}
alignas(32) const auto OnesFrom = OnesFromTable<uint16_t>();
alignas(16) const auto ByteOnesFrom = OnesFromTable<uint8_t>();

// Sixteen bins as one vector (two halves without AVX2), moved through memcpy:
// written as loops, the compiler left some of these as sixteen scalar adds.
// Passed by reference: clang rejects 32-byte vectors by value between a clone
// with AVX and a helper without.
typedef uint16_t Bins __attribute__((vector_size(32)));
typedef uint8_t ByteBins __attribute__((vector_size(16)));

__attribute__((always_inline)) inline void LoadBins(Bins& to, const uint16_t* from) { std::memcpy(&to, from, sizeof to); }
__attribute__((always_inline)) inline void StoreBins(uint16_t* to, const Bins& from) { std::memcpy(to, &from, sizeof from); }
// Sixteen byte counts as sixteen 16-bit ones, interleaved with zeros: one
// widening load with AVX2 (a plain conversion came out as two halves).
__attribute__((always_inline)) inline void Widen(Bins& to, const uint8_t* from) {
    ByteBins b;
    std::memcpy(&b, from, sizeof b);
    typedef uint8_t Pairs __attribute__((vector_size(32)));
    const Pairs wide = __builtin_shufflevector(b, ByteBins{}, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16, 8, 16,
                                               9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16);
    std::memcpy(&to, &wide, sizeof to);
}
__attribute__((always_inline)) inline void AddWidened(Bins& to, const uint8_t* add) {
    Bins a;
    Widen(a, add);
    to += a;
}
// to += add - sub, for column counts in bytes.
__attribute__((always_inline)) inline void SlideWidened(Bins& to, const uint8_t* add, const uint8_t* sub) {
    Bins a, b;
    Widen(a, add);
    Widen(b, sub);
    to += a - b;
}
__attribute__((always_inline)) inline void AddBinsAt(uint16_t* dst, const uint16_t* add) {
    Bins d, a;
    LoadBins(d, dst);
    LoadBins(a, add);
    d += a;
    StoreBins(dst, d);
}
__attribute__((always_inline)) inline void AddBytesAt(uint8_t* dst, const uint8_t* add) {
    ByteBins d, a;
    std::memcpy(&d, dst, sizeof d);
    std::memcpy(&a, add, sizeof a);
    d += a;
    std::memcpy(dst, &d, sizeof d);
}
__attribute__((always_inline)) inline void SlideBins(Bins& to, const uint16_t* add, const uint16_t* sub) {
    Bins a, b;
    LoadBins(a, add);
    LoadBins(b, sub);
    to += a - b;
}
__attribute__((always_inline)) inline void SlideBinsAt(uint16_t* dst, const uint16_t* add, const uint16_t* sub) {
    Bins d;
    LoadBins(d, dst);
    SlideBins(d, add, sub);
    StoreBins(dst, d);
}
__attribute__((always_inline)) inline void SubtractBytesAt(uint8_t* dst, const uint8_t* sub) {
    ByteBins d, a;
    std::memcpy(&d, dst, sizeof d);
    std::memcpy(&a, sub, sizeof a);
    d -= a;
    std::memcpy(dst, &d, sizeof d);
}

// The window's totals are kept offset by kBias (they wrap): then SSE2's signed
// comparison orders them, up to 65535, without flipping them before each search.
constexpr uint16_t kBias = 0x8000;

// The number of the 16 running totals (rising, offset by kBias) that stay
// within limit; the last is above it, so the answer is below 16.
__attribute__((always_inline)) inline int TotalsWithin(const Bins& totals, int limit) {
#if defined(__SSE2__)
    __m128i lo, hi;
    std::memcpy(&lo, &totals, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const char*>(&totals) + sizeof lo, sizeof hi);
    const __m128i top = _mm_set1_epi16(static_cast<int16_t>(limit ^ kBias));
    // The two halves' answers packed to bytes: one mask bit a bin.
    const __m128i above = _mm_packs_epi16(_mm_cmpgt_epi16(lo, top), _mm_cmpgt_epi16(hi, top));
    return __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(above)));
#else
    int count = 0;
    while (static_cast<uint16_t>(totals[count] ^ kBias) <= limit) ++count;
    return count;
#endif
}

__attribute__((always_inline)) inline void CountRow(int y) {
    const uint8_t* values = GreyRows + RowIndex(0, y);
    for (int x = 0; x < kGreyWidth; ++x) {
        const uint8_t v = values[x];
        AddBytesAt(ColumnFine[v >> 4][x], ByteOnesFrom[v & 15].data());
        AddBinsAt(ColumnCoarse[x], OnesFrom[v >> 4].data());
    }
}

// The band of rows one lower: row leaving out of every column, row entering in.
__attribute__((always_inline)) inline void MoveBandDown(int leaving, int entering) {
    const uint8_t* out_values = GreyRows + RowIndex(0, leaving);
    const uint8_t* in_values = GreyRows + RowIndex(0, entering);
    for (int x = 0; x < kGreyWidth; ++x) {
        const uint8_t in = in_values[x], out = out_values[x];
        SlideBinsAt(ColumnCoarse[x], OnesFrom[in >> 4].data(), OnesFrom[out >> 4].data());
        AddBytesAt(ColumnFine[in >> 4][x], ByteOnesFrom[in & 15].data());
        SubtractBytesAt(ColumnFine[out >> 4][x], ByteOnesFrom[out & 15].data());
    }
}

WINDOW_PASS_CLONES void HistogramMedians(int r, uint8_t* out) {
    const int side = 2 * r + 1;
    const int rank = (side * side - 1) / 2;  // values below the median, at most
    const int last_x = kGreyWidth - 1 - r, last_y = kGreyHeight - 1 - r;
    std::memset(ColumnFine, 0, sizeof ColumnFine);
    std::memset(ColumnCoarse, 0, sizeof ColumnCoarse);
    for (int wy = 0; wy < side; ++wy) CountRow(wy);
    for (int y = r; y <= last_y; ++y) {
        if (y > r) MoveBandDown(y - r - 1, y + r);
        // The window's coarse totals and the fine segment the median was last
        // in stay in registers along the row; a segment the median leaves is
        // stored with the column it is up to.
        Bins coarse = Bins{} + kBias;
        for (int wx = 0; wx < side; ++wx) {
            Bins c;
            LoadBins(c, ColumnCoarse[wx]);
            coarse += c;
        }
        for (int& at : FineAt) at = -kGreyWidth;
        // The held segment is slid along before the search: the median mostly
        // stays in its coarse bin, and so its loads wait for no search.
        int held = TotalsWithin(coarse, rank);
        Bins fine = Bins{} + kBias;
        for (int wx = 0; wx < side; ++wx) AddWidened(fine, ColumnFine[held][wx]);
        // The coarse totals one on: shifted[s] - kBias, the values below bin s.
        alignas(32) uint16_t shifted[17] = {kBias};
        uint8_t* row_out = out + RowIndex(0, y);
        for (int x = r; x <= last_x; ++x) {
            if (x > r) {
                SlideBins(coarse, ColumnCoarse[x + r], ColumnCoarse[x - r - 1]);
                SlideWidened(fine, ColumnFine[held][x + r], ColumnFine[held][x - r - 1]);
            }
            const int s = TotalsWithin(coarse, rank);
            std::memcpy(shifted + 1, &coarse, sizeof coarse);
            const int below = shifted[s] - kBias;
            if (__builtin_expect(s != held, 0)) {
                StoreBins(WindowFine[held], fine);
                FineAt[held] = x;
                const int at = FineAt[s];
                // Catching up costs two rows of bins a column, starting anew one a column.
                if (2 * (x - at) <= side) {
                    LoadBins(fine, WindowFine[s]);
                    for (int xx = at + 1; xx <= x; ++xx) SlideWidened(fine, ColumnFine[s][xx + r], ColumnFine[s][xx - r - 1]);
                } else {
                    fine = Bins{} + kBias;
                    for (int wx = x - r; wx <= x + r; ++wx) AddWidened(fine, ColumnFine[s][wx]);
                }
                held = s;
            }
            row_out[x] = static_cast<uint8_t>(16 * s + TotalsWithin(fine, rank - below));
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
