// The RLE8 decoder of bmprle8: the stream read through the buffered reader
// from its position on, each pixel stored where the cursor points inside the
// 64 KB video segment, bounded by neither the picture nor the screen.
#pragma once

#include <cstdint>

// The cursor: screen column and row, 16-bit unsigned, all arithmetic modulo 65536.
extern uint16_t CurX, CurY;
extern uint8_t First, Second;  // the current pair of stream bytes
extern uint16_t RunCounter;

// Stores colour at (CurY x 320 + CurX) mod 65536 of segment A000h, then advances CurX.
void PlotNextPixel(uint8_t colour);

// From the left end of the picture's bottom row (InfoHeader, Left, Top) until
// the end-of-bitmap escape or the end of the file, whichever comes first.
void DecodeRle8();

// The decoder's state as at program start (part of ResetViewerFrame).
void ResetRle8();
