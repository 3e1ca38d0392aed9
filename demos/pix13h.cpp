// pix13h: one white pixel in the middle of mode 13h, (160, 100); any key ends.
// keys: any
#include "demos/bios_mode.h"
#include "demos/mode13.h"
#include "platform/pc.h"

void pc::ProgramMain() {
    SetModeByInterrupt(0x0013);
    PutPixel13(160, 100, 15);
    pc::WaitForKey();
    SetModeByInterrupt(0x0003);
    pc::EndProgram(0);
}
