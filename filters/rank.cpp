// Window medians of the larger windows: histograms that slide, so no pixel
// pays for its window's area; and the choice of method by radius.
#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/grey.h"
#include "filters/passes.h"
#include "filters/rank_parts.h"
#include "filters/window.h"

namespace {

MedianCode WidestMedianCode() {
#if defined(VGALAB_MEDIAN_CODES)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) return MedianCode::kAvx512;
    if (__builtin_cpu_supports("avx2")) return MedianCode::kAvx2;
#endif
    return MedianCode::kPortable;
}
MedianCode CodeInUse = WidestMedianCode();

// Sliding histograms, coarse (16 bins) over fine (256).
//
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
static_assert(kLargestWindowSide <= UINT8_MAX, "a column's fine counts fit bytes");
alignas(32) uint16_t ColumnCoarse[kGreyWidth][16];
// The window's fine segments (the 16 values of one coarse bin), each brought up
// to date only when the median falls into it.
alignas(32) uint16_t WindowFine[16][16];
int FineAt[16];  // the column each segment of WindowFine was last brought up to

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

// What a value adds to a column, found by the value alone: its row of coarse
// ones, its row of fine ones, and where its coarse bin's fine counts sit from
// ColumnFine[0][x]. One index for all three keeps the band's loop short.
struct alignas(64) ValueRows {
    uint16_t coarse[16];
    uint8_t fine[16];
    uint32_t block;
};
constexpr auto ValueRowsTable() {
    std::array<ValueRows, 256> rows{};
    for (int v = 0; v < 256; ++v) {
        for (int j = 0; j < 16; ++j) {
            rows[v].coarse[j] = j >= v >> 4;
            rows[v].fine[j] = j >= (v & 15);
        }
        rows[v].block = static_cast<uint32_t>((v >> 4) * sizeof ColumnFine[0]);
    }
    return rows;
}
const auto ByValue = ValueRowsTable();

__attribute__((always_inline)) inline void CountRow(int y) {
    const uint8_t* values = GreyRows + RowIndex(0, y);
    for (int x = 0; x < kGreyWidth; ++x) {
        const ValueRows& v = ByValue[values[x]];
        // From the row's first count: the block steps past its 16, into its coarse bin's.
        AddBytesAt(&ColumnFine[0][x][0] + v.block, v.fine);
        AddBinsAt(ColumnCoarse[x], v.coarse);
    }
}

// The band of rows one lower: row leaving out of every column, row entering in.
// Pointers that step along the columns and one table row a value take 27
// instructions a column where indexing each array anew took 38.
__attribute__((always_inline)) inline void MoveBandDown(int leaving, int entering) {
    const uint8_t* out_values = GreyRows + RowIndex(0, leaving);
    const uint8_t* in_values = GreyRows + RowIndex(0, entering);
    uint16_t* coarse = ColumnCoarse[0];
    uint8_t* fine = ColumnFine[0][0];
    for (int x = 0; x < kGreyWidth; ++x, coarse += 16, fine += 16) {
        const ValueRows& in = ByValue[in_values[x]];
        const ValueRows& out = ByValue[out_values[x]];
        SlideBinsAt(coarse, in.coarse, out.coarse);
        AddBytesAt(fine + in.block, in.fine);
        SubtractBytesAt(fine + out.block, out.fine);
    }
}

// The median has left segment held at column x: the held segment is stored
// with the column it is up to, and fine becomes the segment the median is now
// in, which is returned. With AVX2 out of line, so that the row loop keeps
// its values in registers; the portable copy is left to the compiler, which
// for the browser's build inlines it to the browser's gain.
__attribute__((always_inline)) inline int LeaveSegmentOf(Bins& fine, const Bins& coarse, int held, int x, int r,
                                                         int rank) {
    const int side = 2 * r + 1;
    const int s = TotalsWithin(coarse, rank);
    StoreBins(WindowFine[held], fine);
    FineAt[held] = x;
    const int at = FineAt[s];
    // Catching up costs two rows of bins a column, starting anew one a column.
    // The sums in locals, two apart: fine may alias the columns, so adding into
    // it stored it at every column.
    Bins even = Bins{}, odd = Bins{};
    if (2 * (x - at) <= side) {
        LoadBins(even, WindowFine[s]);
        int xx = at + 1;
        for (; xx + 1 <= x; xx += 2) {
            SlideWidened(even, ColumnFine[s][xx + r], ColumnFine[s][xx - r - 1]);
            SlideWidened(odd, ColumnFine[s][xx + 1 + r], ColumnFine[s][xx - r]);
        }
        if (xx <= x) SlideWidened(even, ColumnFine[s][xx + r], ColumnFine[s][xx - r - 1]);
    } else {
        even += kBias;
        int wx = x - r;
        for (; wx + 1 <= x + r; wx += 2) {
            AddWidened(even, ColumnFine[s][wx]);
            AddWidened(odd, ColumnFine[s][wx + 1]);
        }
        AddWidened(even, ColumnFine[s][wx]);  // the side is odd: one left
    }
    fine = even + odd;
    return s;
}
typedef int LeaveSegmentCode(Bins& fine, const Bins& coarse, int held, int x, int r, int rank);
int LeaveSegmentPortable(Bins& fine, const Bins& coarse, int held, int x, int r, int rank) {
    return LeaveSegmentOf(fine, coarse, held, x, r, rank);
}
#if defined(VGALAB_MEDIAN_CODES)
MEDIAN_AVX2 __attribute__((noinline)) int LeaveSegmentAvx2(Bins& fine, const Bins& coarse, int held, int x, int r,
                                                           int rank) {
    return LeaveSegmentOf(fine, coarse, held, x, r, rank);
}
#endif

// Eight copies of one 16-bit limit, rank - below, offset by kBias like the
// totals and slid with wrapping sums. below is at most the window's count,
// 2 rank + 1, so a negative limit wraps to at least 65536 - 19801 = 45735,
// above any window's count (199 * 199 = 39601): all 16 totals are within it.
typedef uint16_t Limits __attribute__((vector_size(16)));
constexpr int kLargestWindowCount = kLargestWindowSide * kLargestWindowSide;
constexpr int kLargestRank = (kLargestWindowCount - 1) / 2;
static_assert(65536 - (kLargestRank + 1) > kLargestWindowCount,
              "a negative limit wraps above every total");

// The number of the 16 running totals (rising, offset by kBias) that stay
// within the limit, 16 if all do.
__attribute__((always_inline)) inline int TotalsWithinLimits(const Bins& totals, const Limits& limits) {
#if defined(__SSE2__)
    __m128i lo, hi, top;
    std::memcpy(&lo, &totals, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const char*>(&totals) + sizeof lo, sizeof hi);
    std::memcpy(&top, &limits, sizeof top);
    const __m128i above = _mm_packs_epi16(_mm_cmpgt_epi16(lo, top), _mm_cmpgt_epi16(hi, top));
    return __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(above)) | 0x10000u);
#else
    const uint16_t limit = limits[0] ^ kBias;
    int count = 0;
    while (count < 16 && static_cast<uint16_t>(totals[count] ^ kBias) <= limit) ++count;
    return count;
#endif
}

template <LeaveSegmentCode Leave>
__attribute__((always_inline)) inline void HistogramMediansOf(int r, uint8_t* out) {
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
        // The coarse totals one on: shifted[s] - kBias, the values below bin s.
        alignas(32) uint16_t shifted[17] = {kBias};
        int held = TotalsWithin(coarse, rank);
        std::memcpy(shifted + 1, &coarse, sizeof coarse);
        // The window's values below the held segment, slid along with it from
        // the columns' totals one bin down. For segment 0 that is bin 15, a
        // column's whole count, the same in every column: it stays 0.
        const int below = shifted[held] - kBias;
        ptrdiff_t below_bin = (held + 15) & 15;
        Bins fine = Bins{} + kBias;
        for (int wx = 0; wx < side; ++wx) AddWidened(fine, ColumnFine[held][wx]);
        uint8_t* row_out = out + RowIndex(0, y);
        // Pointers to the columns entering the window, stepped along (those
        // leaving are side columns back): the held segment's are set anew
        // only when it changes.
        const uint16_t* coarse_in = ColumnCoarse[side];
        const uint8_t* fine_in = ColumnFine[held][side];
        const ptrdiff_t back = 16 * side;  // from a column entering to the one leaving
        int segment_start = 16 * held;
        // rank - below, as Limits: the loop slides it along instead of below.
        Limits limits = Limits{} + static_cast<uint16_t>((rank - below) ^ kBias);
        auto settle = [&](int x) __attribute__((always_inline)) {
            // The median is in the held segment while the values below it are
            // at most rank and the segment's own reach past rank. So mostly
            // no coarse search is waited for: it is done only on leaving. More
            // than rank below wraps the limit past every total (see Limits),
            // which then reads as the median being above the segment.
            int t = TotalsWithinLimits(fine, limits);
            if (__builtin_expect(t == 16, 0)) {
                // Copies, so that the loop's own stay in registers.
                Bins moved = fine;
                const Bins totals = coarse;
                const int s = Leave(moved, totals, held, x, r, rank);
                fine = moved;
                held = s;
                segment_start = 16 * s;
                std::memcpy(shifted + 1, &totals, sizeof totals);
                limits = Limits{} + static_cast<uint16_t>((rank - (shifted[s] - kBias)) ^ kBias);
                below_bin = (held + 15) & 15;
                fine_in = ColumnFine[s][x + r] + 16;
                t = TotalsWithinLimits(fine, limits);
            }
            row_out[x] = static_cast<uint8_t>(segment_start + t);
        };
        settle(r);
        for (int x = r + 1; x <= last_x; ++x) {
            SlideBins(coarse, coarse_in, coarse_in - back);
            SlideWidened(fine, fine_in, fine_in - back);
            limits += (Limits{} + coarse_in[below_bin - back]) - (Limits{} + coarse_in[below_bin]);
            coarse_in += 16;
            fine_in += 16;
            settle(x);
        }
    }
}

void HistogramMediansPortable(int r, uint8_t* out) { HistogramMediansOf<LeaveSegmentPortable>(r, out); }
#if defined(VGALAB_MEDIAN_CODES)
MEDIAN_AVX2 void HistogramMediansAvx2(int r, uint8_t* out) { HistogramMediansOf<LeaveSegmentAvx2>(r, out); }
#endif

// AVX-512's mask compares and one-instruction broadcast of the limit gain
// nothing measurable here: those processors run the AVX2 copy.
void HistogramMedians(int r, uint8_t* out) {
#if defined(VGALAB_MEDIAN_CODES)
    if (CodeInUse != MedianCode::kPortable) return HistogramMediansAvx2(r, out);
#endif
    HistogramMediansPortable(r, out);
}

}  // namespace

MedianCode MedianCodeInUse() { return CodeInUse; }

bool PinMedianCode(MedianCode code) {
    if (code > WidestMedianCode()) return false;
    CodeInUse = code;
    return true;
}

void WindowMedians(int r, uint8_t* out) {
    switch (r) {
        case 0:
            // A window of one pixel: the picture itself.
            std::memcpy(out, GreyRows, sizeof GreyRows);
            break;
        case 1:
        case 2:
        case 3:
        case 4: SmallWindowMedians(r, out); break;
        default: HistogramMedians(r, out); break;
    }
}
