// bmprle8: ICE2.BMP centred on the mode 13h screen like bmp256, its pixels
// uncompressed or RLE8-compressed by biCompression; other compressions draw
// nothing. Each encoded run is stored as one fill, so runs that go far off the
// screen and round the 64 KB segment decode as fast as the file is read.
// keys: any
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"
#include "viewers/rle8.h"

void pc::ProgramMain() {
    if (ReadHeaders()) {
        SetVideoMode(0x13);
        LoadPaletteByOffBits();
        CentrePicture();
        switch (static_cast<uint16_t>(InfoHeader.biCompression)) {
            case BI_RGB: DrawRowsStraight(); break;
            case BI_RLE8: DecodeRle8(); break;
            default: break;  // BI_RLE4 and the rest: nothing drawn
        }
        WaitAndLeaveGraphics();
    }
    CloseInput();
}
