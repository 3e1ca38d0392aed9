// The fixed picture layout the palette tools and filters read: a 320 x 200
// BMP file (bmp/bmp_format.h) with 256 palette entries right after the
// headers, then one byte per pixel, bottom row first, no row padding.
#pragma once

#include <cstdint>

#include "bmp/bmp_format.h"

constexpr int kFixedWidth = 320;
constexpr int kFixedHeight = 200;
constexpr int32_t kFixedPixels = int32_t{kFixedWidth} * kFixedHeight;
constexpr int32_t kFixedPaletteEntries = 256;
constexpr int32_t kFixedPaletteOffset = kHeadersEnd;  // 54
constexpr int32_t kFixedPaletteEntryBytes = kPaletteEntryBytes;
constexpr int32_t kFixedPixelOffset = kFixedPaletteOffset + kFixedPaletteEntries * kFixedPaletteEntryBytes;  // 1078
constexpr int32_t kFixedFileBytes = kFixedPixelOffset + kFixedPixels;                                        // 65 078
static_assert(RowPadBytes(kFixedWidth) == 0, "the pixels are the rows back to back");
