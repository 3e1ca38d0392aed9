// hcpixel: one white pixel (7FFFh) in the middle of the 15-bit mode 10Dh.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    RunModeDemo(SetVideoMode, 0x10D, [] { PutPixelWord(160, 100, 0x7FFF); });
}
