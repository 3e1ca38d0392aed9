// bmpcentr: ICE2.BMP centred on the 640 x 480 screen of VBE mode 101h, drawn
// pixel by pixel with bank switching.
// keys: any
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

void pc::ProgramMain() {
    if (ReadHeaders()) {
        // Not checked: without the mode the screen size is what the mode
        // information holds, and a picture larger than it draws nothing.
        SetVideoMode(0x101);
        LoadPaletteByOffBits();
        CentrePicture();
        DrawRowsWithPutPixel();
        WaitAndLeaveGraphics();
    }
    CloseInput();
}
