// fileview: ICE2.BMP taken as the fixed layout and read with one DOS read per
// byte, each checked: a file too short ends the program with the run-time
// error of the read that found no byte, the screen left as drawn so far.
// keys: any
#include "bmp/bmp.h"
#include "palette/fixed_layout.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

namespace {

constexpr uint16_t kLastRow = kFixedHeight - 1;
constexpr uint16_t kLastColumn = kFixedWidth - 1;

}  // namespace

namespace fileview {
pc::File Picture;  // a file of one-byte records
uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
uint16_t Entry = 0;
uint16_t X = 0, Y = 0;
}  // namespace fileview

void pc::ProgramReset() {
    using namespace fileview;
    if (Picture.handle >= 0) pc::CloseFile(Picture);  // left open by a run-time error
    Picture = pc::File{};
    Blue = Green = Red = Reserved = 0;
    Entry = X = Y = 0;
}

namespace {

uint8_t ReadCheckedByte() {
    uint8_t byte = 0;
    pc::ReadRecord(fileview::Picture, &byte);
    pc::CheckFileError();
    return byte;
}

}  // namespace

void pc::ProgramMain() {
    using namespace fileview;
    SetVideoMode(0x13);
    pc::OpenForReading(Picture, kPictureName, 1);
    pc::CheckFileError();
    pc::Seek(Picture, kHeadersEnd);
    pc::CheckFileError();
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (Entry = 0; Entry < 256; ++Entry) {
        Blue = ReadCheckedByte();
        Green = ReadCheckedByte();
        Red = ReadCheckedByte();
        Reserved = ReadCheckedByte();
        pc::PortOut(pc::kDacDataPort, DacComponent(Red));
        pc::PortOut(pc::kDacDataPort, DacComponent(Green));
        pc::PortOut(pc::kDacDataPort, DacComponent(Blue));
    }
    Y = kLastRow;
    for (;;) {
        X = 0;
        for (;;) {
            // The byte goes to the screen only once its read has succeeded.
            const uint8_t byte = ReadCheckedByte();
            pc::Poke(VideoSegment, static_cast<uint16_t>(X + Y * pc::kMode13Width), byte);
            if (X == kLastColumn) break;
            ++X;
        }
        if (Y == 0) break;
        --Y;
    }
    pc::CloseFile(Picture);
    pc::CheckFileError();
    pc::WaitForKey();
    SetVideoMode(0x03);
}
