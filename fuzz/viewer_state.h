// The header-driven viewers' shared state put back as a new process has it,
// for the resets of the viewer fuzz targets.
#pragma once

#include "fuzz/unit_state.h"
#include "viewers/frame.h"
#include "viewers/rle8.h"

namespace vgalab_fuzz {

inline void ResetViewerFrame() {
    ResetBufferedReader();
    ResetVideoUnit();
    FileHeader = BITMAPFILEHEADER{};
    InfoHeader = BITMAPINFOHEADER{};
    PaletteQuad = RGBQUAD{};
    Colours = 0;
    Left = 0;
    Top = 0;
    CurX = 0;
    CurY = 0;
    First = 0;
    Second = 0;
    RunCounter = 0;
}

}  // namespace vgalab_fuzz
