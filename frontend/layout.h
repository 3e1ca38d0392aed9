// How the emulated monitor's picture fills a window, and the pixels a window
// is given: no window system needed here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/scanout.h"

namespace pc {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The picture as a monitor of the time showed it: 4:3 whatever its pixel
// count, centred, black bars around, as large as fits. Its width is a whole
// multiple of the picture's when at least one fits, so every column is
// equally wide; a 640 x 480 picture then gets square blocks.
Rect PictureRect(int window_w, int window_h, int picture_w, int picture_h);

// The window's first size for a picture: a whole multiple (at most max_scale)
// of its 4:3 size that fits the screen space given.
void InitialWindowSize(int picture_w, int screen_w, int screen_h, int max_scale, int* w, int* h);

// "viewbmp - mode 13h, 320 x 200, 256 colours".
std::string WindowTitle(const std::string& program, uint16_t mode, const Picture& picture, ScanoutKind kind);

// The picture as 32-bit pixels 0x00RRGGBB, row after row.
void PictureToXrgb(const Picture& picture, std::vector<uint32_t>& out);

}  // namespace pc
