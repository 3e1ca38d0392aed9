#include "filters/passes.h"

#include <algorithm>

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

// The pass results, column-major like GreyBuffer; only the interior is used.
uint8_t PassResult[kGreyPixels];

void DrawInterior(int r) {
    for (int y = r; y <= kGreyHeight - 1 - r; ++y) {
        for (int x = r; x <= kGreyWidth - 1 - r; ++x) {
            PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), PassResult[GreyIndex(x, y)]);
        }
    }
}

// Window sums over the rows y - r .. y + r of each column, for the interior rows.
uint16_t ColumnSums[kGreyPixels];
int32_t WindowSums[kGreyHeight];

void SumColumns(int r) {
    const int last_y = kGreyHeight - 1 - r;
    for (int x = 0; x < kGreyWidth; ++x) {
        const uint8_t* column = GreyBuffer + GreyIndex(x, 0);
        uint16_t* sums = ColumnSums + GreyIndex(x, 0);
        uint32_t sum = 0;
        for (int y = 0; y <= 2 * r; ++y) sum += column[y];
        sums[r] = static_cast<uint16_t>(sum);
        for (int y = r + 1; y <= last_y; ++y) {
            sum += column[y + r];
            sum -= column[y - r - 1];
            sums[y] = static_cast<uint16_t>(sum);
        }
    }
}

// Calls per_column(x, sums) for each interior column x, sums[y] holding the
// window sum of (x, y) for the interior rows.
template <class PerColumn>
void WalkWindowSums(int r, PerColumn per_column) {
    SumColumns(r);
    const int first = r, last_y = kGreyHeight - 1 - r, last_x = kGreyWidth - 1 - r;
    std::fill(WindowSums, WindowSums + kGreyHeight, 0);
    for (int wx = 0; wx <= 2 * r; ++wx) {
        const uint16_t* sums = ColumnSums + GreyIndex(wx, 0);
        for (int y = first; y <= last_y; ++y) WindowSums[y] += sums[y];
    }
    per_column(first, WindowSums);
    for (int x = first + 1; x <= last_x; ++x) {
        const uint16_t* entering = ColumnSums + GreyIndex(x + r, 0);
        const uint16_t* leaving = ColumnSums + GreyIndex(x - r - 1, 0);
        for (int y = first; y <= last_y; ++y) WindowSums[y] += int32_t{entering[y]} - int32_t{leaving[y]};
        per_column(x, WindowSums);
    }
}

}  // namespace

void WindowMeans(int r, uint8_t* out) {
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    // Round(sum / n) is (2 sum + n) div 2n: n is odd, so no mean lies halfway.
    // That quotient is never a whole number and lies at least 1 / 2n from one,
    // far more than a double reciprocal is off, so truncating is exact.
    const double inverse = 1.0 / (2.0 * n);
    const int first = r, last_y = kGreyHeight - 1 - r;
    WalkWindowSums(r, [&](int x, const int32_t* sums) {
        uint8_t* column = out + GreyIndex(x, 0);
        for (int y = first; y <= last_y; ++y) {
            column[y] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(2 * sums[y] + n) * inverse));
        }
    });
}

void WindowThresholds(int r, uint8_t* out) {
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    const int first = r, last_y = kGreyHeight - 1 - r;
    WalkWindowSums(r, [&](int x, const int32_t* sums) {
        const uint8_t* own = GreyBuffer + GreyIndex(x, 0);
        uint8_t* column = out + GreyIndex(x, 0);
        // p > sum / n in reals is p * n > sum for these integers.
        for (int y = first; y <= last_y; ++y) column[y] = int32_t{own[y]} * n > sums[y] ? 255 : 0;
    });
}

void MedianPass() {
    const int r = Radius;
    if (!HasInterior(r)) return;
    WindowMedians(r, PassResult);
    DrawInterior(r);
}

void MeanPass() {
    const int r = Radius;
    if (!HasInterior(r)) return;
    WindowMeans(r, PassResult);
    DrawInterior(r);
}

void ThresholdPass() {
    const int r = Radius;
    if (!HasInterior(r)) return;
    WindowThresholds(r, PassResult);
    DrawInterior(r);
}
