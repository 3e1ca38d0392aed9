// Unchained 320 x 400 memory: the register set-up that turns mode 13h into it,
// the pixel routine that picks one plane per pixel, and the 64-entry grey ramp
// the planar demos show their patterns in.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// Map-mask values for planes 0, 1, 2, 3.
constexpr uint8_t PlaneMasks[4] = {1, 2, 4, 8};

// Right after the mode 13h set: one scan line a row, chain 4 off, byte
// addressing. Four word writes, in this order.
void UnchainedSetup();

// Entry i becomes the grey (i, i, i) for i from 0 to 63; the rest stay.
void LoadGreyRamp();

// Pixel (x, y) is plane x mod 4 at y * 80 + x div 4. Both sequencer ports are
// written on every call, whether or not the plane changed.
void PlanarPutPixel(int16_t x, int16_t y, uint8_t colour);
