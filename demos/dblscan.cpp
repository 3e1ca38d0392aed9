// dblscan: mode 13h with scan-line doubling off; 64 grey bars in chained memory
// fill the upper half of the frame at half height; any key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/unchained.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    // Only the first write of the unchained set-up: chain 4, double-word and
    // word modes stay as mode 13h has them.
    pc::PortOutW(pc::kCrtcIndexPort, 0x4009);
    LoadGreyRamp();
    uint16_t address = 0;
    for (int row = 0; row < 200; ++row) {
        for (uint8_t i = 0; i < 64; ++i) {
            for (uint16_t k = 0; k < 5; ++k) pc::Poke(VideoSegment, static_cast<uint16_t>(address + k), i);
            address = static_cast<uint16_t>(address + 5);
        }
    }
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
