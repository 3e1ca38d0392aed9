// The monitor of the time, as every view of a run shows it: whatever the
// mode's size, the picture fills a 4:3 screen, redrawn at the mode's rate.
#pragma once

#include <numeric>

namespace pc {

// The screen's shape, width to height.
constexpr int kMonitorShapeWidth = 4;
constexpr int kMonitorShapeHeight = 3;

constexpr int MonitorHeightFor(int width) { return width * kMonitorShapeHeight / kMonitorShapeWidth; }
constexpr int MonitorWidthFor(int height) { return height * kMonitorShapeWidth / kMonitorShapeHeight; }

// The 25.175 MHz dot clock over 800 x 449 dots a frame (the 400-line modes,
// 320 x 200 among them) and over 800 x 525 (480 lines), to two places as the
// rates are usually given; the status port's frame length comes from these.
constexpr double k449LineRefreshHz = 70.09;
constexpr double k525LineRefreshHz = 59.94;

// The shape of one pixel on the monitor, width to height in the smallest
// whole numbers: 5:6 for 320 x 200, 1:1 for 640 x 480, 5:3 for 320 x 400.
struct PixelAspect {
    int width = 1;
    int height = 1;
};
constexpr PixelAspect PixelAspectOf(int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0) return {};
    // width * w : height * h = 4 : 3, so w : h = 4 * height : 3 * width.
    const long long w = 1LL * kMonitorShapeWidth * picture_height, h = 1LL * kMonitorShapeHeight * picture_width;
    const long long g = std::gcd(w, h);
    return {static_cast<int>(w / g), static_cast<int>(h / g)};
}
static_assert(PixelAspectOf(320, 200).width == 5 && PixelAspectOf(320, 200).height == 6);

}  // namespace pc
