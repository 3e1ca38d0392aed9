// bmp24: ICE2.BMP, a 24-bit picture, centred on the direct-colour screen of
// VBE mode 10Fh, each stored pixel's bytes straight to PutPixelRGB, until a key
// is pressed. The pixels are read from bfOffBits, or from offset 54, right
// after the headers, when bfOffBits lies before that or outside the file.
// keys: any
#include <cstdint>
#include <limits>

#include "bmp/bmp.h"
#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

RGBTRIPLE Pixel{};

void pc::ProgramReset() { Pixel = RGBTRIPLE{}; }

namespace {

constexpr uint16_t kTrueColourMode = 0x10F;

// A larger info header or a colour table puts the pixels past offset 54,
// where bfOffBits says. An offset inside the headers or outside the file is a
// damaged header: the pixels are taken to follow the 40-byte one.
void SeekToPixels() {
    const int64_t offset = FileHeader.bfOffBits;
    if (offset > kHeadersEnd && offset < pc::FileBytes(InputFile) && offset <= std::numeric_limits<int32_t>::max()) {
        SeekInput(static_cast<int32_t>(offset));
    }
}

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
            SeekToPixels();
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
