// rawview: ICE2.BMP taken as the fixed layout (256 palette entries from byte
// 54, 320 x 200 pixels from byte 1078, bottom row first), read through the
// buffered reader straight into the mode 13h screen. No header is looked at.
// keys: any
#include "bmp/bmp.h"
#include "bufread/bufread.h"
#include "palette/fixed_layout.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

namespace {

constexpr uint16_t kLastRow = kFixedHeight - 1;
constexpr uint16_t kLastColumn = kFixedWidth - 1;

}  // namespace

namespace rawview {
uint16_t X = 0, Y = 0;
}  // namespace rawview

void pc::ProgramReset() { rawview::X = rawview::Y = 0; }

void pc::ProgramMain() {
    using rawview::X, rawview::Y;
    SetVideoMode(0x13);
    OpenInputOrExit(kPictureName);
    SeekInput(kHeadersEnd);
    LoadPalette(256, EntryFromBytes([] { return ReadByte(); }));
    Y = kLastRow;
    for (;;) {
        X = 0;
        for (;;) {
            pc::Poke(VideoSegment, static_cast<uint16_t>(Y * pc::kMode13Width + X), ReadByte());
            if (X == kLastColumn) break;
            ++X;
        }
        if (Y == 0) break;
        --Y;
    }
    CloseInput();
    pc::WaitForKey();
    SetVideoMode(0x03);
}
