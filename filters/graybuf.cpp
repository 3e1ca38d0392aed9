// graybuf: shows a picture as grey values until a key is pressed.
// keys: any
#include "filters/grey.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    LoadGreyImage();
    pc::WaitForKey();
    SetVideoMode(0x03);
}
