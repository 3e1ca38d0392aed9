// The two halves of WindowMedians, by window size.
#pragma once

#include <cstdint>

// Radius 1, 2 or 3: sorted columns or selection networks.
void SmallWindowMedians(int r, uint8_t* out);
