// The two line methods of linedda and linebres. Both walk from the start point
// towards the end point one pixel a step along the longer axis (y when the two
// are equally long) and stop before the end point: a line covers
// max(|x2 - x1|, |y2 - y1|) pixels, and one whose end points coincide none.
#pragma once

#include <cstdint>

// -1 below zero, else +1, so that a zero extent still has a direction.
int16_t Sign(int16_t v);

// The other coordinate advances by a slope in the real type, added once a
// step and rounded for each pixel (halves away from zero).
void DdaLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// The same walk in integers with an error term; at an exact midpoint the
// other coordinate steps.
void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
