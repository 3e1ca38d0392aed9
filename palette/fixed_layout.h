// The fixed picture layout the palette tools and filters read: a 320 x 200
// picture, 256 palette entries of blue, green, red and a reserved byte from
// byte 54, then one byte per pixel, bottom row first.
#pragma once

#include <cstdint>

constexpr int kFixedWidth = 320;
constexpr int kFixedHeight = 200;
constexpr int32_t kFixedPixels = int32_t{kFixedWidth} * kFixedHeight;
constexpr int32_t kFixedPaletteOffset = 54;
constexpr int32_t kFixedPaletteEntryBytes = 4;
constexpr int32_t kFixedPixelOffset = kFixedPaletteOffset + 256 * kFixedPaletteEntryBytes;  // 1078
constexpr int32_t kFixedFileBytes = kFixedPixelOffset + kFixedPixels;                      // 65 078
