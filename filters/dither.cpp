#include "filters/dither.h"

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

void DitherPixel(int16_t x, int16_t y, uint8_t index) {
    PutPixel(x, y, DitherColour(x, y, Luminance(PaletteTable[index])));
}

void DitherPixel2x(int16_t x, int16_t y, uint8_t index) {
    const uint8_t grey = Luminance(PaletteTable[index]);
    const auto left = static_cast<int16_t>(2 * x), right = static_cast<int16_t>(2 * x + 1);
    const auto top = static_cast<int16_t>(2 * y), bottom = static_cast<int16_t>(2 * y + 1);
    // Each screen pixel against its own threshold, the upper pair first.
    PutPixel(left, top, DitherColour(left, top, grey));
    PutPixel(right, top, DitherColour(right, top, grey));
    PutPixel(left, bottom, DitherColour(left, bottom, grey));
    PutPixel(right, bottom, DitherColour(right, bottom, grey));
}
