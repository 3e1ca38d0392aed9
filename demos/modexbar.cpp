// modexbar: 320 x 400 unchained, 64 grey bars 5 pixels wide, drawn one pixel at
// a time through the map mask; any key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/unchained.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
    LoadGreyRamp();
    for (int16_t y = 0; y < 400; ++y) {
        for (int16_t c = 0; c < 64; ++c) {
            for (int16_t i = 0; i < 5; ++i) PlanarPutPixel(static_cast<int16_t>(5 * c + i), y, static_cast<uint8_t>(c));
        }
    }
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
