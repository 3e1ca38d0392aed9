// 256-colour pictures: the palette and the indices, by libimagequant.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "import/picture.h"

namespace picture_import {

struct Indexed {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue; at most 256
    std::vector<uint8_t> pixels;                  // [y * width + x], y = 0 the top row
};

// What palette entry 0 holds. The viewers fill the screen around a picture
// with it, so it is black; or the picture's darkest colour (--dark0).
enum class EntryZero { kBlack, kDarkest };

struct QuantiseOptions {
    int colours = 256;  // 2 to 256, black among them with EntryZero::kBlack
    bool dither = true;
    EntryZero entry_zero = EntryZero::kBlack;
};

// Pixels outside [x, x + width) x [y, y + height) are the frame's bars:
// they become an exact black entry of the palette, whatever the dithering.
bool Quantise(const Picture& picture, int x, int y, int width, int height, const QuantiseOptions& options,
              Indexed* out, std::string* error);

// 299 R + 587 G + 114 B: the weights the palette tools use.
inline int LuminanceOf(const std::array<uint8_t, 3>& c) { return 299 * c[0] + 587 * c[1] + 114 * c[2]; }

// Swaps entry ENTRY with entry 0 and renumbers the pixels: the same picture.
void MoveToZero(Indexed* picture, size_t entry);

// MoveToZero of the darkest entry (the first of equals).
void DarkestToZero(Indexed* picture);

}  // namespace picture_import
