// Ordered dithering for dither8 and dither2x: each screen pixel white or black
// as the luminance level of its picture pixel lies above or below the
// threshold of its screen position in an 8 x 8 matrix.
#pragma once

#include <cstdint>

#include "palette/image_frame.h"

// The palette as read; it never reaches the DAC, which keeps the mode's own
// palette (colour 0 black, colour 15 white).
extern PaletteEntry PaletteTable[256];

// Thresholds 0 to 63, each once; the entry of screen position (X, Y) is at
// (X mod 8) x 8 + (Y mod 8), so the row goes by X.
extern const uint8_t BayerMatrix[64];

// Colour 15 when the level (grey / 4, 0 to 63) lies above the threshold at
// (x, y), else 0: level L lights L positions of every 8 x 8 tile.
inline uint8_t DitherColour(int16_t x, int16_t y, uint8_t grey) {
    return (grey >> 2) > BayerMatrix[(x % 8) * 8 + y % 8] ? 15 : 0;
}

// The frame's per-pixel steps: the Luminance of the pixel's entry, worked out
// anew for every pixel, dithered at (x, y), or over the 2 x 2 block at (2x, 2y).
void DitherPixel(int16_t x, int16_t y, uint8_t index);
void DitherPixel2x(int16_t x, int16_t y, uint8_t index);

// The same for a run of a row (the frame's draw_run): the run's luminances
// first, side by side, then the same pixel stores in the same order.
void DitherRun(int16_t x, int16_t y, const uint8_t* indices, uint16_t count);
void DitherRun2x(int16_t x, int16_t y, const uint8_t* indices, uint16_t count);
