// vgagrad: 64 bands of 10 pixels from blue to red in the 640 x 480 mode 101h,
// two pixels a word written straight into video memory, the rows end to end,
// the next bank selected whenever the 16-bit offset wraps to 0.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

namespace {

constexpr uint16_t kNextColourInBothBytes = 0x0101;

void Draw() {
    // Entry i: red i, green 0, blue 63 - i.
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (uint8_t i = 0; i <= 63; ++i) {
        pc::PortOut(pc::kDacDataPort, i);
        pc::PortOut(pc::kDacDataPort, 0);
        pc::PortOut(pc::kDacDataPort, static_cast<uint8_t>(63 - i));
    }
    uint16_t offset = 0;  // the mode set leaves the window on bank 0
    for (uint16_t row = 0; row <= 479; ++row) {
        uint16_t value = 0;
        for (uint16_t i = 0; i <= 63; ++i) {
            for (uint16_t n = 0; n < 5; ++n) {
                pc::PokeW(VideoSegment, offset, value);
                offset = static_cast<uint16_t>(offset + 2);
                if (offset == 0) SelectBank(static_cast<uint8_t>(CurrentBank + 1));
            }
            value = static_cast<uint16_t>(value + kNextColourInBothBytes);
        }
    }
}

}  // namespace

void pc::ProgramMain() { RunModeDemo(SetVideoMode, 0x101, Draw); }
