// The BMP files the importer writes, as bytes: a 40-byte info header, rows
// bottom-up, each padded to a multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "import/picture.h"
#include "import/quantise.h"

namespace picture_import {

// 320 x 200, 256 entries from byte 54 (unused ones black), pixels from byte
// 1078, biClrUsed 0: 65 078 bytes.
std::vector<uint8_t> FixedLayoutFile(const Indexed& picture);

// Uncompressed 8 bits a pixel, biClrUsed the palette's size.
std::vector<uint8_t> EightBitFile(const Indexed& picture);

// RLE8 (biCompression 1), biClrUsed the palette's size.
std::vector<uint8_t> Rle8File(const Indexed& picture);

// 24 bits a pixel (blue, green, red), no palette.
std::vector<uint8_t> TwentyFourBitFile(const Picture& picture);

// The RLE8 stream of the pixels: encoded runs of up to 255 equal pixels,
// absolute runs of 3 to 255 others (padded to an even length), an
// end-of-line escape after each stored row but the last, and the
// end-of-bitmap escape.
std::vector<uint8_t> Rle8Stream(const Indexed& picture);

}  // namespace picture_import
