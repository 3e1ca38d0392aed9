// lumhist: shows a picture and, at the first key, draws the histogram of its
// pixels' luminance over the middle 256 columns; a second key ends.
// keys: any
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

// UseCount of entry L counts the pixels of luminance L.
CountingPaletteEntry PaletteTable[256];

void pc::ProgramMain() {
    RunFrame(PaletteTable, PixelCount::ByLuminance);
    pc::WaitForKey();
    uint16_t maxCount = 0;
    uint8_t brightest = 0, barColour = 0;
    for (int i = 0; i < 256; ++i) {
        if (PaletteTable[i].UseCount > maxCount) maxCount = PaletteTable[i].UseCount;
        const uint8_t luminance = Luminance(PaletteTable[i]);
        if (luminance > brightest) {
            brightest = luminance;
            barColour = static_cast<uint8_t>(i);
        }
    }
    // Columns 32 to 287, so the picture stays visible on either side.
    for (int i = 0; i < 256; ++i) {
        const int32_t h = pc::Round(pc::Real(uint32_t{PaletteTable[i].UseCount}) / pc::Real(uint32_t{maxCount}) * 200);
        for (int j = 0; j < kFixedHeight; ++j) {
            PutPixel(static_cast<int16_t>(i + 32), static_cast<int16_t>(pc::kMode13Height - 1 - j), h > j ? barColour : uint8_t{0});
        }
    }
    pc::WaitForKey();
    SetVideoMode(0x03);
}
