// dither8: shows a picture in black and white, each pixel against its place in
// an 8 x 8 threshold matrix, in the mode's own palette; a key ends.
// keys: any
#include "filters/dither.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    RunFrame(PaletteTable, {.mode = 0x13, .load_dac = false, .draw_run = DitherRun});
    pc::WaitForKey();
    SetVideoMode(0x03);
}
