/*
 * Stores mode 13h pixels straight into video memory, both drawing routines taking their address
 * from PixelOffset.
 */
#include "demos/mode13.h"

#include "platform/pc.h"

namespace {

uint16_t PixelOffset(int16_t x, int16_t y) {
    const int32_t offset = int32_t{y} * int32_t{pc::kMode13Width} + int32_t{x};
    // Offsets past 65535 wrap: (0, 205) gives 65600, which addresses byte 64.
    return static_cast<uint16_t>(static_cast<uint32_t>(offset));
}

}  // namespace

void DrawColourColumns() {
    for (int16_t y = 0; y < 200; ++y) {
        for (int16_t x = 0; x < 256; ++x) pc::Poke(VideoSegment, PixelOffset(x, y), static_cast<uint8_t>(x));
    }
}

void PutPixel13(int16_t x, int16_t y, uint8_t colour) { pc::Poke(VideoSegment, PixelOffset(x, y), colour); }
