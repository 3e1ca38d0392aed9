// Mode 13h as the palette and pixel demos write it: one byte a pixel at
// A000h:y * 320 + x.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// Rows 0 to 199, in each the bytes 0 to 255 at x = 0 to 255: 256 columns one
// pixel wide in their own palette colours; x 256 to 319 are not written.
void DrawColourColumns();

// The offset is formed in 32 bits and its low 16 bits address the window.
void PutPixel13(int16_t x, int16_t y, uint8_t colour);
