// The grey loader of the filter programs: the picture file read one byte per
// read, its palette turned into grey values, the grey picture shown through a
// grey DAC ramp and kept in a column-major buffer for the filters.
#pragma once

#include <cstdint>

#include "palette/fixed_layout.h"

constexpr int kGreyWidth = kFixedWidth;
constexpr int kGreyHeight = kFixedHeight;
constexpr int32_t kGreyPixels = kFixedPixels;
constexpr int kGreyLastRow = kGreyHeight - 1;

// Grey value of each colour index of the file's palette.
extern uint8_t GreyTable[256];
// Grey value of pixel (x, y) at x * 200 + y: each column follows the one to its left.
extern uint8_t GreyBuffer[kGreyPixels];

constexpr int32_t GreyIndex(int x, int y) { return int32_t{x} * kGreyHeight + y; }

// The 6-bit intensity DAC entry i gets for red, green and blue alike.
constexpr uint8_t GreyRamp(uint8_t index) { return static_cast<uint8_t>(index >> 2); }

// Argument check, open, mode 13h, grey ramp, grey picture on the screen and in
// GreyBuffer, close. Ends the program with 1, 2 or 3, or with the run-time
// error report on a failed read.
void LoadGreyImage();
