// tcgrad: a grey ramp in the 24-bit mode 10Fh, drawn pixel by pixel: five
// pixels a step, the components raised after each of the first four, so the
// values run 0 to 255 across x = 0 to 318 and x = 319 is black again.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

namespace {

void Draw() {
    for (int16_t y = 0; y <= 199; ++y) {
        uint8_t red = 0, green = 0, blue = 0;
        for (int16_t c = 0; c <= 63; ++c) {
            for (int16_t k = 0; k <= 4; ++k) {
                PutPixelRGB(static_cast<int16_t>(5 * c + k), y, red, green, blue);
                if (k < 4) {
                    ++red;
                    ++green;
                    ++blue;
                }
            }
        }
    }
}

}  // namespace

void pc::ProgramMain() { RunModeDemo(SetVideoMode, 0x10F, Draw); }
