/*
 * Turns palette indices into black or white screen pixels: an index selects an entry of
 * PaletteTable, the entry gives a luminance, and DitherColour tests that against the threshold of
 * the screen position. PaletteTable must therefore be filled before a drawing routine is called.
 * The run versions work out the luminances of the whole run before they store its first pixel.
 */
#include "filters/dither.h"

#include "palette/fixed_layout.h"
#include "palette/luminance.h"
#include "video/video.h"

PaletteEntry PaletteTable[256];

// The Bayer index matrix M(8), from M(1) = [0] by
// M(2k) = [[4M(k), 4M(k) + 2], [4M(k) + 3, 4M(k) + 1]], the first index the row.
const uint8_t BayerMatrix[64] = {
    0,  32, 8,  40, 2,  34, 10, 42,  //
    48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38,  //
    60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41,  //
    51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37,  //
    63, 31, 55, 23, 61, 29, 53, 21,
};

// Neither coordinate may be negative, because their remainders by 8 index BayerMatrix.
void DitherPixel(int16_t x, int16_t y, uint8_t index) {
    PutPixel(x, y, DitherColour(x, y, Luminance(PaletteTable[index])));
}

void DitherPixel2x(int16_t x, int16_t y, uint8_t index) {
    const uint8_t grey = Luminance(PaletteTable[index]);
    // Picture pixel (3, 5) covers x 6 and 7, y 10 and 11. At grey 128, level 32, the thresholds
    // are 7 and 55 above, 39 and 23 below, so the upper left and lower right pixels light.
    const auto left = static_cast<int16_t>(2 * x), right = static_cast<int16_t>(2 * x + 1);
    const auto top = static_cast<int16_t>(2 * y), bottom = static_cast<int16_t>(2 * y + 1);
    // Each screen pixel against its own threshold, the upper pair first.
    PutPixel(left, top, DitherColour(left, top, grey));
    PutPixel(right, top, DitherColour(right, top, grey));
    PutPixel(left, bottom, DitherColour(left, bottom, grey));
    PutPixel(right, bottom, DitherColour(right, bottom, grey));
}

namespace {

// The luminances of a run's entries, each worked out anew; a run lies in one row.
void RunLuminances(const uint8_t* indices, uint16_t count, uint8_t* grey) {
    // One array per component, as Luminances takes them. They hold a single row, so count must not
    // exceed kFixedWidth.
    uint8_t red[kFixedWidth] = {}, green[kFixedWidth] = {}, blue[kFixedWidth] = {};
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& entry = PaletteTable[indices[i]];
        red[i] = entry.Red;
        green[i] = entry.Green;
        blue[i] = entry.Blue;
    }
    Luminances(red, green, blue, grey, count);
}

}  // namespace

void DitherRun(int16_t x, int16_t y, const uint8_t* indices, uint16_t count) {
    uint8_t grey[kFixedWidth];
    RunLuminances(indices, count, grey);
    for (int i = 0; i < count; ++i) {
        // The threshold goes by screen position, not by place in the run, so splitting a row into
        // runs leaves the pattern unchanged.
        const auto at = static_cast<int16_t>(x + i);
        PutPixel(at, y, DitherColour(at, y, grey[i]));
    }
}

void DitherRun2x(int16_t x, int16_t y, const uint8_t* indices, uint16_t count) {
    uint8_t grey[kFixedWidth];
    RunLuminances(indices, count, grey);
    const auto top = static_cast<int16_t>(2 * y), bottom = static_cast<int16_t>(2 * y + 1);
    for (int i = 0; i < count; ++i) {
        // The sum is doubled, not x alone: x = 10 and i = 2 give columns 24 and 25.
        const auto left = static_cast<int16_t>(2 * (x + i)), right = static_cast<int16_t>(2 * (x + i) + 1);
        PutPixel(left, top, DitherColour(left, top, grey[i]));
        PutPixel(right, top, DitherColour(right, top, grey[i]));
        PutPixel(left, bottom, DitherColour(left, bottom, grey[i]));
        PutPixel(right, bottom, DitherColour(right, bottom, grey[i]));
    }
}
