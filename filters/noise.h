// The noise of the median and mean filters.
#pragma once

// 1000 random grey pixels, each drawn and stored in GreyBuffer: x, y, then the
// value, from the random generator as seeded before the call.
void AddNoise();
