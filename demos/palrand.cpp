// palrand: the 256 palette colours as columns; a key makes every component of
// every entry random, another key ends.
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
    // Red, green, blue of entry 0, then of entry 1, and so on.
    for (int component = 0; component < 3 * pc::kDacEntries; ++component) pc::PortOut(pc::kDacDataPort, static_cast<uint8_t>(pc::Random(64)));
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
