/*
 * Draws a line pixel by pixel through PutPixel, in two ways: with a running real coordinate that
 * is rounded, or with integers and an error term. Both choose the longer axis first and then step
 * it by the sign of its extent.
 */
#include "lines/line.h"

#include <cstdlib>

#include "platform/real.h"
#include "video/video.h"

int16_t Sign(int16_t v) { return v < 0 ? -1 : 1; }

namespace {

void PutRounded(pc::Real x, pc::Real y, uint8_t colour) {
    PutPixel(static_cast<int16_t>(pc::Round(x)), static_cast<int16_t>(pc::Round(y)), colour);
}

}  // namespace

void DdaLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    const int32_t dx = int32_t{x2} - x1, dy = int32_t{y2} - y1;
    const pc::Real sx = Sign(static_cast<int16_t>(dx)), sy = Sign(static_cast<int16_t>(dy));
    pc::Real x = int32_t{x1}, y = int32_t{y1};
    if (std::abs(dx) > std::abs(dy)) {
        // The minor coordinate by repeated addition, not start + count x slope:
        // where the exact value is a half, the running sum decides the side.
        const pc::Real slope = pc::Real(dy) / pc::Real(std::abs(dx));
        const pc::Real end = int32_t{x2};
        // The test for equality ends the loop because x starts whole and moves by whole steps
        // towards a whole end.
        while (x != end) {
            PutRounded(x, y, colour);
            x += sx;
            y += slope;
        }
    } else {
        if (dx == 0 && dy == 0) return;  // no slope to form
        const pc::Real slope = pc::Real(dx) / pc::Real(std::abs(dy));
        const pc::Real end = int32_t{y2};
        while (y != end) {
            PutRounded(x, y, colour);
            y += sy;
            x += slope;
        }
    }
}

void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    const int dx = x2 - x1, dy = y2 - y1;
    const int ax2 = 2 * std::abs(dx), ay2 = 2 * std::abs(dy);
    const int sx = Sign(static_cast<int16_t>(dx)), sy = Sign(static_cast<int16_t>(dy));
    int x = x1, y = y1;
    if (ax2 > ay2) {
        // Doubled extents keep the half step whole. From (0,0) to (4,2) d starts at 4 - 4 = 0, so
        // y steps after the first pixel and d becomes -4; the rows are again 0, 1, 1, 2.
        int d = ay2 - ax2 / 2;
        while (x != x2) {
            PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
            if (d >= 0) {
                y += sy;
                d -= ax2;
            }
            x += sx;
            d += ay2;
        }
    } else {
        int d = ax2 - ay2 / 2;
        while (y != y2) {
            PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
            if (d >= 0) {
                x += sx;
                d -= ay2;
            }
            y += sy;
            d += ax2;
        }
    }
}
