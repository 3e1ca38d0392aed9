// Window medians of the larger windows: histograms that slide, so no pixel
// pays for its window's area; and the choice of method by radius.
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/grey.h"
#include "filters/rank_parts.h"
#include "filters/window.h"

namespace {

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
        case 1:
        case 2:
        case 3: SmallWindowMedians(r, out); break;
        default: HistogramMedians(r, out); break;
    }
}
