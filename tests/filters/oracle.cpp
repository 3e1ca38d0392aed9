/*
 * Computes each pass's expected result directly from the grey picture, sharing no running sums or
 * counts between pixels. OracleScreen and OracleOutside both ask OracleInterior which pixels a
 * pass may touch, and OracleScreen hands those to OraclePixel. The pixel functions don't check
 * bounds, so callers must pass an (x, y) whose whole window lies in the picture.
 */
#include "tests/filters/oracle.h"

#include <array>
#include <cstddef>

#include "filters/grey.h"
#include "tests/support/oracles.h"

namespace vgalab_test {
namespace {

uint8_t GreyOf(const uint8_t* grey, int x, int y) { return grey[GreyIndex(x, y)]; }

}  // namespace

uint8_t OracleMedianPixel(const uint8_t* grey, int x, int y, int r) {
    std::array<int, 256> count{};
    for (int wy = y - r; wy <= y + r; ++wy)
        for (int wx = x - r; wx <= x + r; ++wx) ++count[GreyOf(grey, wx, wy)];
    const int side = 2 * r + 1;
    // At r = 1 the window has 9 values and the rank is 4, the fifth smallest.
    return MedianOfCounts(count, (side * side - 1) / 2);
}

pc::Real OracleMean(const uint8_t* grey, int x, int y, int r) {
    int32_t sum = 0;
    for (int wy = y - r; wy <= y + r; ++wy)
        for (int wx = x - r; wx <= x + r; ++wx) sum += GreyOf(grey, wx, wy);
    const int32_t n = (2 * r + 1) * (2 * r + 1);
    return pc::Real(sum) / pc::Real(n);
}

uint8_t OraclePixel(PassKind kind, const uint8_t* grey, int x, int y, int r) {
    switch (kind) {
        case PassKind::Median: return OracleMedianPixel(grey, x, y, r);
        case PassKind::Mean: return static_cast<uint8_t>(pc::Round(OracleMean(grey, x, y, r)));
        case PassKind::Threshold:
            // The comparison is strict, so a pixel equal to its mean, as in a flat area, gives 0.
            return pc::Real(uint32_t{GreyOf(grey, x, y)}) > OracleMean(grey, x, y, r) ? 255 : 0;
    }
    return 0;
}

bool OracleInterior(int x, int y, int r) {
    // At r = 99 rows 99 and 100 remain; from r = 100 no row can hold a window.
    if (r > 199 - r) return false;
    return x >= r && x <= 319 - r && y >= r && y <= 199 - r;
}

std::vector<uint8_t> OracleScreen(PassKind kind, const uint8_t* grey, int r, std::vector<uint8_t> screen) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (OracleInterior(x, y, r)) screen[static_cast<size_t>(y * 320 + x)] = OraclePixel(kind, grey, x, y, r);
    return screen;
}

std::vector<uint8_t> OracleOutside(std::vector<uint8_t> screen, int r) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (OracleInterior(x, y, r)) screen[static_cast<size_t>(y * 320 + x)] = 0;
    return screen;
}

}  // namespace vgalab_test
