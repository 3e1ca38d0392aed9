// bmp256: ICE2.BMP centred on the mode 13h screen, its palette found from
// bfOffBits back by the colour count, until a key is pressed.
// keys: any
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

void pc::ProgramMain() {
    if (ReadHeaders()) {
        SetVideoMode(0x13);
        LoadPaletteByOffBits();
        CentrePicture();
        DrawRowsStraight();
        WaitAndLeaveGraphics();
    }
    CloseInput();
}
