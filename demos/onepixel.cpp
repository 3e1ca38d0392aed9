// onepixel: one white byte at the fixed offset 7DA0h of mode 13h, the pixel
// (160, 100); any key ends.
// keys: any
#include <cstdint>

#include "demos/bios_mode.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    pc::Poke(VideoSegment, 0x7DA0, 15);
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
