// col15off: the 256 palette colours as columns; a key turns entry 15 black,
// another key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/mode13.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    DrawColourColumns();
    pc::WaitForKey();
    pc::PortOut(pc::kDacWriteIndexPort, 15);
    pc::PortOut(pc::kDacDataPort, 0);
    pc::PortOut(pc::kDacDataPort, 0);
    pc::PortOut(pc::kDacDataPort, 0);
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
