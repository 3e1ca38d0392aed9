#include "filters/passes.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Window sums of one interior row: ColumnSums[x] over the rows y - r .. y + r
// of column x, slid down a row at a time; RowSums[x] over the columns x - r ..
// x + r of those.
uint16_t ColumnSums[kGreyWidth];
int32_t RowSums[kGreyWidth];

// Calls per_row(y, sums) for each interior row y, sums[x] holding the window
// sum of (x, y) for the interior columns.
template <class PerRow>
__attribute__((always_inline)) inline void WalkWindowSums(int r, PerRow per_row) {
    const int last_y = kGreyHeight - 1 - r, last_x = kGreyWidth - 1 - r;
    std::fill(ColumnSums, ColumnSums + kGreyWidth, 0);
    for (int wy = 0; wy <= 2 * r; ++wy) {
        const uint8_t* row = GreyRows + RowIndex(0, wy);
        for (int x = 0; x < kGreyWidth; ++x) ColumnSums[x] = static_cast<uint16_t>(ColumnSums[x] + row[x]);
    }
    for (int y = r; y <= last_y; ++y) {
        if (y > r) {
            const uint8_t* entering = GreyRows + RowIndex(0, y + r);
            const uint8_t* leaving = GreyRows + RowIndex(0, y - r - 1);
            for (int x = 0; x < kGreyWidth; ++x)
                ColumnSums[x] = static_cast<uint16_t>(ColumnSums[x] + entering[x] - leaving[x]);
        }
        int32_t sum = 0;
        for (int wx = 0; wx <= 2 * r; ++wx) sum += ColumnSums[wx];
        RowSums[r] = sum;
        for (int x = r + 1; x <= last_x; ++x) {
            sum += int32_t{ColumnSums[x + r]} - int32_t{ColumnSums[x - r - 1]};
            RowSums[x] = sum;
        }
        per_row(y, RowSums);
    }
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

// Other files call these through the wrappers below (see WINDOW_PASS_CLONES).
WINDOW_PASS_CLONES void Means(int r, uint8_t* out) {
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    // Round(sum / n) is (2 sum + n) div 2n: n is odd, so no mean lies halfway.
    // That quotient is never a whole number and lies at least 1 / 2n from one,
    // far more than a double reciprocal is off, so truncating is exact.
    const double inverse = 1.0 / (2.0 * n);
    const int last_x = kGreyWidth - 1 - r;
    WalkWindowSums(r, [&](int y, const int32_t* sums) {
        uint8_t* row = out + RowIndex(0, y);
        for (int x = r; x <= last_x; ++x)
            row[x] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(2 * sums[x] + n) * inverse));
    });
}

WINDOW_PASS_CLONES void Thresholds(int r, uint8_t* out) {
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    const int last_x = kGreyWidth - 1 - r;
    WalkWindowSums(r, [&](int y, const int32_t* sums) {
        const uint8_t* own = GreyRows + RowIndex(0, y);
        uint8_t* row = out + RowIndex(0, y);
        // p > sum / n in reals is p * n > sum for these integers.
        for (int x = r; x <= last_x; ++x) row[x] = int32_t{own[x]} * n > sums[x] ? 255 : 0;
    });
}

}  // namespace

void WindowMeans(int r, uint8_t* out) { Means(r, out); }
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
