// The window passes of the filter programs: each reads only GreyBuffer and
// draws only the interior, the pixels whose whole (2r + 1) x (2r + 1) window
// lies inside the picture, row by row from the top; the border ring of width r
// keeps what the screen showed. A pass with no interior draws nothing.
#pragma once

#include <cstdint>

#include "filters/grey.h"

// The window radius r, 0 to 255.
extern uint8_t Radius;

// The radius keys: "1" one smaller unless at lowest or below, "2" one larger
// (255 wraps to 0), "3" back to lowest; any other key leaves it.
void ChangeRadius(uint8_t key, uint8_t lowest);

// True when some pixel's window of radius r fits the picture.
constexpr bool HasInterior(int r) { return 2 * r <= kGreyLastRow; }
// The largest window a pass works with: the bounds the fast passes rest on
// follow from its side.
constexpr int kLargestInteriorRadius = kGreyLastRow / 2;
constexpr int kLargestWindowSide = 2 * kLargestInteriorRadius + 1;
static_assert(HasInterior(kLargestInteriorRadius) && !HasInterior(kLargestInteriorRadius + 1));

// Each interior pixel becomes the median of its window.
void MedianPass();
// Each interior pixel becomes the mean of its window, rounded, halves away from zero.
void MeanPass();
// Each interior pixel becomes white (255) when above the mean of its window, else black (0).
void ThresholdPass();
