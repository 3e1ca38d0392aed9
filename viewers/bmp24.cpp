// bmp24: ICE2.BMP, a 24-bit picture, centred on the direct-colour screen of
// VBE mode 10Fh, each stored pixel's bytes straight to PutPixelRGB, until a key
// is pressed. The pixels are read from offset 54, right after the headers.
#include "bmp/bmp.h"
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/frame.h"

RGBTRIPLE Pixel{};

void pc::ProgramReset() { Pixel = RGBTRIPLE{}; }

namespace {

constexpr uint16_t kTrueColourMode = 0x10F;

void DrawPixel(uint16_t x, uint16_t y) {
    Pixel.rgbtBlue = ReadByte();
    Pixel.rgbtGreen = ReadByte();
    Pixel.rgbtRed = ReadByte();
    PutPixelRGB(static_cast<int16_t>(x), static_cast<int16_t>(y), Pixel.rgbtRed, Pixel.rgbtGreen, Pixel.rgbtBlue);
}

}  // namespace

void pc::ProgramMain() {
    if (ReadHeaders()) {
        SetVideoMode(kTrueColourMode);  // when refused, the zero resolution draws nothing
        if (InfoHeader.biBitCount == 24) {
            CentrePicture();
            DrawStoredRows(
                PlanRows(InfoHeader, Left, Top, ModeInfoBlock.XResolution, ModeInfoBlock.YResolution,
                         sizeof(RGBTRIPLE)),
                DrawPixel, [] { ReadByte(); });
        }
        WaitAndLeaveGraphics();
    }
    CloseInput();
}
