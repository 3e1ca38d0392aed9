// bmpfix: ICE2.BMP centred on the mode 13h screen, with 256 palette entries
// from offset 54 whatever the headers count, the pixels from offset 1078.
// keys: any
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

void pc::ProgramMain() {
    if (ReadHeaders()) {
        SetVideoMode(0x13);
        LoadPaletteFixed();
        CentrePicture();
        DrawRowsStraight();
        WaitAndLeaveGraphics();
    }
    CloseInput();
}
