// modexramp: 320 x 400 unchained, each byte written to all four planes, so
// every row shows grey levels 0 to 63 four pixels each; any key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/unchained.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
    LoadGreyRamp();
    // The map mask stays at 0Fh from the mode set: one byte, four neighbouring pixels.
    uint16_t address = 0;
    for (int row = 0; row < 400; ++row) {
        for (uint8_t i = 0; i < 64; ++i) {
            pc::Poke(VideoSegment, address, i);
            ++address;
        }
        address = static_cast<uint16_t>(address + pc::kMode13Width / 4 - 64);
    }
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
