// bmpseq: ICE2.BMP centred on the mode 13h screen, its palette of the colour
// count read straight after the headers and the pixels straight after it.
// keys: any
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

void pc::ProgramMain() {
    if (ReadHeaders()) {
        SetVideoMode(0x13);
        LoadPaletteCounted();
        CentrePicture();
        DrawRowsStraight();
        WaitAndLeaveGraphics();
    }
    CloseInput();
}
