// tworows: the colours 0 to 255 in the first 256 pixels of rows 0 and 1 of
// mode 13h; any key ends.
// keys: any
#include <cstdint>

#include "demos/bios_mode.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    for (uint16_t i = 0; i < 256; ++i) {
        pc::Poke(VideoSegment, i, static_cast<uint8_t>(i));
        pc::Poke(VideoSegment, static_cast<uint16_t>(pc::kMode13Width + i), static_cast<uint8_t>(i));
    }
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
