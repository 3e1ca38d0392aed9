// palgreen: the 256 palette colours as columns; a key turns every entry into a
// random green, another key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/mode13.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    DrawColourColumns();
    pc::WaitForKey();
    pc::SeedRandomFromClock();
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (int entry = 0; entry < pc::kDacEntries; ++entry) {
        pc::PortOut(pc::kDacDataPort, 0);
        pc::PortOut(pc::kDacDataPort, static_cast<uint8_t>(pc::Random(64)));
        pc::PortOut(pc::kDacDataPort, 0);
    }
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
