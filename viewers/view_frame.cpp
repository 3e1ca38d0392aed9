#include "viewers/view_frame.h"

#include <algorithm>

#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/rle8.h"

BITMAPFILEHEADER FileHeader{};
BITMAPINFOHEADER InfoHeader{};
RGBQUAD PaletteQuad{};
uint16_t Colours = 0;
uint16_t Left = 0, Top = 0;

void ResetViewerFrame() {
    FileHeader = BITMAPFILEHEADER{};
    InfoHeader = BITMAPINFOHEADER{};
    PaletteQuad = RGBQUAD{};
    Colours = 0;
    Left = Top = 0;
    ResetRle8();
}

namespace {

RowPlan PlanForScreen() {
    return PlanRows(InfoHeader, Left, Top, ModeInfoBlock.XResolution, ModeInfoBlock.YResolution, 1);
}

}  // namespace

bool ReadHeaders() {
    OpenInputOrExit(kPictureName);
    ReadBlock(&FileHeader, kFileHeaderBytes);
    if (!SignatureOk(FileHeader)) return false;
    ReadBlock(&InfoHeader, kInfoHeaderBytes);
    return true;
}

void ReadPaletteEntry(RGBQUAD& entry) {
    ReadBlock(&PaletteQuad, kPaletteEntryBytes);
    entry = PaletteQuad;
}

void LoadPaletteByOffBits() {
    Colours = ColourCount(InfoHeader);
    SeekInput(PaletteOffsetByOffBits(FileHeader, Colours));
    LoadPalette(Colours, ReadPaletteEntry);
}

void LoadPaletteCounted() {
    Colours = ColourCount(InfoHeader);
    LoadPalette(Colours, ReadPaletteEntry);
}

void LoadPaletteFixed() { LoadPalette(256, ReadPaletteEntry); }

void CentrePicture() {
    Left = CentreOffset(ModeInfoBlock.XResolution, static_cast<uint32_t>(InfoHeader.biWidth));
    Top = CentreOffset(ModeInfoBlock.YResolution, PictureHeight(InfoHeader));
}

void DrawRowsStraight() {
    const RowPlan plan = PlanForScreen();
    ForEachStoredRow(
        plan,
        [&plan](uint16_t y) {
            // The row's bytes go from the reader's buffer to the screen as
            // blocks: the same bytes, refills and stale bytes as one ReadByte
            // and one store per pixel, without the call per pixel.
            auto offset = static_cast<uint16_t>(y * pc::kMode13Width + plan.first_column);
            uint32_t count = uint32_t{plan.last_column} - plan.first_column + 1u;
            while (count != 0) {
                if (BufferIndex == kInputBlockBytes) RefillInput();
                const uint32_t run = std::min<uint32_t>(count, kInputBlockBytes - BufferIndex);
                pc::PokeBlock(VideoSegment, offset, &InputBuffer[BufferIndex], run);
                BufferIndex = static_cast<uint16_t>(BufferIndex + run);
                offset = static_cast<uint16_t>(offset + run);
                count -= run;
            }
        },
        [] { ReadByte(); });
}

void DrawRowsWithPutPixel() {
    // ReadByte with the reader's index mirrored in a local: GCC keeps no
    // global in a register across PutPixel's out-of-line path, so each pixel
    // would wait on loading back the index the pixel before stored.
    uint16_t index = BufferIndex;
    const auto read_byte = [&index] {
        if (index == kInputBlockBytes) {
            RefillInput();
            index = BufferIndex;
        }
        const uint8_t byte = InputBuffer[index++];
        BufferIndex = index;
        return byte;
    };
    DrawStoredRows(
        PlanForScreen(),
        [&read_byte](uint16_t x, uint16_t y) {
            PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), read_byte());
        },
        [&read_byte] { read_byte(); });
}

void WaitAndLeaveGraphics() {
    pc::WaitForKey();
    SetVideoMode(0x03);
}
