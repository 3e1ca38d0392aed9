// Fitting a picture into a frame and resampling it to the size it takes there.
#pragma once

#include "import/picture.h"

namespace picture_import {

enum class Fit { kContain, kCover, kStretch };

// Where a picture lands in a frame of frame_width x frame_height: the part of
// the source it shows (in source pixels, fractions allowed) and the
// rectangle it fills; the rest of the frame is black.
struct Placement {
    int frame_width = 0, frame_height = 0;
    int x = 0, y = 0, width = 0, height = 0;
    double source_x = 0, source_y = 0, source_width = 0, source_height = 0;
};

// The picture's pixels are square; PIXEL_ASPECT is the frame's pixels' width
// over their height on the screen that shows them (5/6 in the 320 x 200
// modes, 1 for square), and the picture keeps its shape there.
// contain: the whole picture, as large as fits, centred (black bars);
// cover: the frame filled, the overflow cut off equally on both sides;
// stretch: the whole picture over the whole frame, aspect ignored.
Placement Place(int width, int height, int frame_width, int frame_height, Fit fit, double pixel_aspect);

// The size the whole picture takes when fitted into the frame keeping its shape.
void FittedSize(int width, int height, int frame_width, int frame_height, double pixel_aspect, int* fitted_width,
                int* fitted_height);

// The placement's picture: each output pixel the area average of the source
// it covers where an axis shrinks, Catmull-Rom interpolation where it grows
// (at the same size the pixels come through unchanged).
Picture Resample(const Picture& source, const Placement& placement);

}  // namespace picture_import
