// The values the window passes draw, worked out without drawing: out holds,
// column-major like GreyBuffer, the value of each interior pixel of radius r;
// the rest of out is left alone. r must leave an interior (HasInterior).
#pragma once

#include <cstdint>

void WindowMedians(int r, uint8_t* out);
void WindowMeans(int r, uint8_t* out);
void WindowThresholds(int r, uint8_t* out);
