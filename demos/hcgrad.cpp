// hcgrad: a grey ramp of 32 steps, ten pixels each, in the 15-bit mode 10Dh,
// written straight into video memory: the rows end to end, and the next bank
// selected whenever the 16-bit offset wraps to 0.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

namespace {

constexpr uint16_t kOneStepOfEach = 0x0421;  // 1 in each 5-bit field

void Draw() {
    uint16_t offset = 0;  // the mode set leaves the window on bank 0
    for (uint16_t row = 0; row <= 199; ++row) {
        uint16_t colour = 0;
        for (uint16_t step = 0; step <= 31; ++step) {
            for (uint16_t n = 0; n < 10; ++n) {
                pc::PokeW(VideoSegment, offset, colour);
                offset = static_cast<uint16_t>(offset + 2);
                if (offset == 0) SelectBank(static_cast<uint8_t>(CurrentBank + 1));
            }
            colour = static_cast<uint16_t>(colour + kOneStepOfEach);
        }
    }
}

}  // namespace

void pc::ProgramMain() { RunModeDemo(SetVideoMode, 0x10D, Draw); }
