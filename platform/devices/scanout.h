// The picture on the emulated monitor, computed from video memory, the DAC and
// the registers the way the adapter would show it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/adapter.h"

namespace pc {

struct Picture {
    int width = 0;
    int height = 0;
    bool indexed = false;             // 256-colour modes: palette indices + palette
    std::vector<uint8_t> pixels;      // indexed: one byte a pixel; else RGB, 3 bytes a pixel
    uint8_t palette[256][3] = {};     // 8-bit DAC colours, (v << 2) | (v >> 4)
};

// False in text mode (the terminal shows the console there).
bool Scanout(const Adapter& adapter, Picture& picture);

// The same picture as RGB, 3 bytes a pixel, for a window.
void PictureToRgb(const Picture& picture, std::vector<uint8_t>& rgb);

inline uint8_t Dac6To8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace pc
