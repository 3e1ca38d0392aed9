// modexfill: the whole 320 x 400 unchained screen in colour 15, 32000 bytes
// through a map mask open to all four planes; any key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/unchained.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    UnchainedSetup();
    pc::PortOutW(pc::kSeqIndexPort, 0x0F02);  // map mask: all four planes
    for (uint16_t address = 0; address <= 31999; ++address) pc::Poke(VideoSegment, address, 15);
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
