// bankpix: one pixel of colour 15 in the middle of the chipset's 640 x 480
// mode 5Dh, its bank chosen through the chipset's bank port.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/chipvideo.h"

void pc::ProgramMain() {
    RunModeDemo(chipvideo::SetVideoMode, 0x5D, [] { chipvideo::PutPixel(320, 240, 15); });
}
