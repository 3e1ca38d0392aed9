// svgapix: one pixel of colour 15 in the middle of the 640 x 480 mode 101h.
// keys: any
#include "demos/mode_frame.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    RunModeDemo(SetVideoMode, 0x101, [] { PutPixel(320, 240, 15); });
}
