// colbars: the 256 colours of the mode's own palette as columns; any key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/mode13.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    DrawColourColumns();
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
