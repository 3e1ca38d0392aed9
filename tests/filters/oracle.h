// The passes worked out from scratch, the slow way: every window visited anew
// for every pixel, the median from a count of the window's values, the mean
// in the real type. The fast passes must give the
// same pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/real.h"

namespace vgalab_test {

enum class PassKind { Median, Mean, Threshold };

// The median and the mean of the window of radius r around (x, y) of a grey
// picture ([GreyIndex(x, y)]), and what the pass draws there.
uint8_t OracleMedianPixel(const uint8_t* grey, int x, int y, int r);
pc::Real OracleMean(const uint8_t* grey, int x, int y, int r);
uint8_t OraclePixel(PassKind kind, const uint8_t* grey, int x, int y, int r);
// Whether the pass draws (x, y) at radius r: its whole window is on the screen.
bool OracleInterior(int x, int y, int r);

// The screen after the pass, from the screen before it ([y * 320 + x]).
std::vector<uint8_t> OracleScreen(PassKind kind, const uint8_t* grey, int r, std::vector<uint8_t> screen);
// The screen with its interior at radius r set to 0: what the pass leaves as it was.
std::vector<uint8_t> OracleOutside(std::vector<uint8_t> screen, int r);

}  // namespace vgalab_test
