// The two halves of WindowMedians, by window size.
#pragma once

#include <cstdint>

// Radius 1 to 4: sorted columns or selection networks.
void SmallWindowMedians(int r, uint8_t* out);
