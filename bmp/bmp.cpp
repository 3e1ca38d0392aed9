#include "bmp/bmp.h"

uint16_t ColourCount(const BITMAPINFOHEADER& info) {
    const auto used = static_cast<uint16_t>(info.biClrUsed);
    if (used != 0) return used;
    switch (info.biBitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;  // 24 bits, and depths the rule doesn't list
    }
}

uint16_t CentreOffset(uint16_t screen, uint32_t size) {
    const uint32_t difference = uint32_t{screen} - size;
    return static_cast<uint16_t>(difference >> 1);
}

RowPlan PlanRows(const BITMAPINFOHEADER& info, uint16_t left, uint16_t top, uint16_t screen_width,
                 uint16_t screen_height, uint32_t bytes_per_pixel) {
    RowPlan plan;
    const uint32_t width = static_cast<uint32_t>(info.biWidth);
    const uint32_t height = PictureHeight(info);
    // The end tests below already refuse most pictures larger than the screen;
    // sizes past 65535 and a 0 x 0 screen would slip through them.
    if (width == 0 || height == 0 || width > screen_width || height > screen_height) return plan;
    plan.top_down = TopDown(info);
    const auto bottom = static_cast<uint16_t>(uint32_t{top} + height - 1u);
    plan.rows = bottom >= top;
    plan.first_row = plan.top_down ? top : bottom;
    plan.last_row = plan.top_down ? bottom : top;
    plan.first_column = left;
    plan.last_column = static_cast<uint16_t>(uint32_t{left} + width - 1u);
    plan.columns = plan.last_column >= left;
    plan.pad = RowPadBytes(width * bytes_per_pixel);
    return plan;
}
