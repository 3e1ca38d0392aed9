// grayramp: 64 grey bands of 10 pixels from black to white in the 640 x 480
// mode 101h, written byte by byte straight into video memory, the rows end to
// end, the next bank selected whenever the 16-bit offset wraps to 0.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

namespace {


void Draw() {
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (uint8_t i = 0; i <= 63; ++i) {
        for (int c = 0; c < 3; ++c) pc::PortOut(pc::kDacDataPort, i);
    }
    uint16_t offset = 0;  // the mode set leaves the window on bank 0
    for (uint16_t row = 0; row <= 479; ++row) {
        for (uint8_t colour = 0; colour <= 63; ++colour) {
            for (uint16_t n = 0; n < 10; ++n) {
                pc::Poke(VideoSegment, offset, colour);
                offset = static_cast<uint16_t>(offset + 1);
                if (offset == 0) SelectBank(static_cast<uint8_t>(CurrentBank + 1));
            }
        }
    }
}

}  // namespace

void pc::ProgramMain() { RunModeDemo(SetVideoMode, 0x101, Draw); }
