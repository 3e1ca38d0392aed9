// tcpixel: one white pixel in the middle of the 24-bit mode 10Fh.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    RunModeDemo(SetVideoMode, 0x10F, [] { PutPixelRGB(160, 100, 255, 255, 255); });
}
