// palcount: shows a picture while counting the pixels of each palette entry;
// any key returns to text mode.
// keys: any
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

CountingPaletteEntry PaletteTable[256];

void pc::ProgramMain() {
    RunFrame(PaletteTable, PixelCount::ByIndex);
    pc::WaitForKey();
    SetVideoMode(0x03);
}
