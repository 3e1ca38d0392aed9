// grayscal: shows a picture, turns it grey by the luminance of its colours
// at the first key and returns to text mode at the second.
// keys: any
#include "palette/dac.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

PaletteEntry PaletteTable[256];

DacColour GreyOf(int index) {
    const uint8_t grey = Luminance(PaletteTable[index]);
    return DacFromComponents(grey, grey, grey);
}

void pc::ProgramMain() {
    RunFrame(PaletteTable);
    pc::WaitForKey();
    LoadDac(GreyOf);
    pc::WaitForKey();
    SetVideoMode(0x03);
}
