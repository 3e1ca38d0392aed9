// viewbmp: shows a 320 x 200 256-colour picture until a key is pressed.
// keys: any
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

PaletteEntry PaletteTable[256];

void pc::ProgramReset() {
    for (PaletteEntry& entry : PaletteTable) entry = PaletteEntry{};
}

void pc::ProgramMain() {
    RunFrame(PaletteTable);
    pc::WaitForKey();
    SetVideoMode(0x03);
}
