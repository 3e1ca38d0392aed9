/*
 * Works out where a picture sits in a window, how large that window starts, its title and its
 * 32-bit pixels. The functions share no state, so they can be called in any order. Both size
 * calculations prefer a whole multiple of the picture's width and derive the height from that.
 */
#include "frontend/layout.h"

#include <algorithm>
#include <cstdio>

#include "platform/devices/monitor.h"

namespace pc {

Rect PictureRect(int window_w, int window_h, int picture_w, int picture_h) {
    Rect r;
    if (window_w <= 0 || window_h <= 0 || picture_w <= 0 || picture_h <= 0) return r;
    // The largest 4:3 box in the window.
    int w = window_w, h = MonitorHeightFor(window_w);
    if (h > window_h) {
        h = window_h;
        w = MonitorWidthFor(window_h);
    }
    // Rounding down only shrinks the box, so it still fits: a 320-wide picture in a 1000 x 700
    // window gets scale 2, 640 x 480 at (180, 110).
    if (const int scale = w / picture_w; scale >= 1) {
        w = scale * picture_w;
        h = MonitorHeightFor(w);
    }
    r.w = std::max(w, 1);
    r.h = std::max(h, 1);
    r.x = (window_w - r.w) / 2;
    r.y = (window_h - r.h) / 2;
    return r;
}

// Scale 1 is the floor, even when that is larger than the screen.
void InitialWindowSize(int picture_w, int screen_w, int screen_h, int max_scale, int* w, int* h) {
    int scale = std::max(max_scale, 1);
    while (scale > 1 && (scale * picture_w > screen_w || MonitorHeightFor(scale * picture_w) > screen_h)) --scale;
    *w = scale * picture_w;
    *h = MonitorHeightFor(*w);
}

std::string WindowTitle(const std::string& program, uint16_t mode, const Picture& picture, ScanoutKind kind) {
    const char* colours = "256 colours";
    switch (kind) {
        case ScanoutKind::Direct15: colours = "32768 colours"; break;
        case ScanoutKind::Direct24:
        case ScanoutKind::Direct32: colours = "16.7 million colours"; break;
        default: break;
    }
    char text[160];
    // A long program name is cut short to fit text, losing the details after it.
    std::snprintf(text, sizeof text, "%s - mode %02Xh, %d x %d, %s", program.c_str(), mode, picture.width,
                  picture.height, colours);
    return text;
}

void PictureToXrgb(const Picture& picture, std::vector<uint32_t>& out) {
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    out.resize(count);
    uint32_t* dst = out.data();
    const uint8_t* src = picture.pixels.data();
    // Indexed pictures take one byte a pixel, others three: red, green, blue.
    if (picture.indexed) {
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            lut[i] = (uint32_t{picture.palette[i][0]} << 16) | (uint32_t{picture.palette[i][1]} << 8) |
                     picture.palette[i][2];
        }
        for (size_t i = 0; i < count; ++i) dst[i] = lut[src[i]];
    } else {
        for (size_t i = 0; i < count; ++i, src += 3) {
            dst[i] = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
        }
    }
}

}  // namespace pc
