// dither2x: shows a picture in black and white at double size, 640 x 400 in VBE
// mode 100h, each picture pixel a 2 x 2 block whose four screen pixels are
// tested against their own places in an 8 x 8 threshold matrix; a key ends.
// keys: any
#include "filters/dither.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    RunFrame(PaletteTable, {.mode = 0x100, .load_dac = false, .draw_run = DitherRun2x});
    pc::WaitForKey();
    SetVideoMode(0x03);
}
