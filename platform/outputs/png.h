// Pictures as PNG files: indexed with the DAC as palette, or RGB.
#pragma once

#include <string>

#include "platform/devices/monitor.h"
#include "platform/devices/scanout.h"

namespace pc {

// The whole factors that enlarge a picture to the monitor's shape: the
// smallest that make it exactly 4:3, which is the pixel aspect itself
// (320 x 200: 5 x 6, 640 x 400: 5 x 6, 640 x 480: 1 x 1). Each factor is at
// most kMaxEnlargeFactor and each side of the result at most
// kMaxEnlargedSide; an odd size that cannot be exact within them gets the
// factors that come nearest to 4:3 (360 x 480: 9 x 5), which may be 1 x 1:
// a picture of hundreds of megabytes helps no one.
constexpr int kMaxEnlargeFactor = 12;
constexpr int kMaxEnlargedSide = 4096;
PixelAspect EnlargeFactors(int picture_width, int picture_height);

// The picture at the monitor's shape with hard edges: each pixel repeated as
// a block of EnlargeFactors (320 x 200 as 1600 x 1200, 320 x 400 as
// 1600 x 1200, 640 x 480 as it is). Indexed stays indexed, palette and all.
Picture EnlargedToAspect(const Picture& picture);

// How a PNG is written; the defaults are a shot's.
struct PngForm {
    bool enlarge = false;          // as EnlargedToAspect makes it
    int compression_level = 1;     // shots come at every key read: fast is enough
    bool pixel_aspect = true;      // pHYs (no unit), so viewers can show it at 4:3
    int palette_colours = 256;     // of an indexed picture's palette, 1 to 256
    const char* note_keyword = nullptr;  // with note: a tEXt chunk
    const char* note = nullptr;
};

// Writes completely or not at all (an OutputFile).
bool WritePng(const Picture& picture, const std::string& path, std::string* error, const PngForm& form = {});

// Reads an 8-bit indexed or RGB PNG back (tests and tools).
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

}  // namespace pc
