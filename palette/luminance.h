// Luminance of a colour: (0.299 R + 0.587 G) + 0.114 B in the real type,
// taken to the nearest integer with halves away from zero; 0 to 255.
#pragma once

#include <cstdint>

uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue);

// out[i] = Luminance(red[i], green[i], blue[i]) for i below count, the same
// real operations worked out for several colours side by side.
void Luminances(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, int count);
