/*
 * Reads a picture file front to back into a grey picture, on the screen and in GreyBuffer. The
 * palette loop has to finish first, since each pixel's index is looked up in the GreyTable it
 * fills.
 */
#include "filters/grey.h"

#include "palette/fixed_layout.h"
#include "palette/luminance.h"
#include "platform/exit_codes.h"
#include "platform/pc.h"
#include "video/video.h"

uint8_t GreyTable[256];
uint8_t GreyBuffer[kGreyPixels];

namespace {

pc::File GreyFile;

uint8_t ReadGreyByte() {
    uint8_t byte = 0;
    pc::ReadRecord(GreyFile, &byte);
    pc::CheckFileError();
    return byte;
}

}  // namespace

void LoadGreyImage() {
    if (pc::ArgumentCount() != 1) pc::EndProgram(pc::kWrongArgumentCountExitCode);
    pc::OpenForReading(GreyFile, pc::Argument(1), 1);
    if (pc::LastFileError() != 0) pc::EndProgram(pc::kCannotOpenExitCode);
    // Set after the open, so a file that cannot be opened leaves the screen mode alone, and before
    // the DAC writes, which a mode set would overwrite.
    if (!SetVideoMode(0x13)) pc::EndProgram(pc::kNoVideoModeExitCode);
    pc::Seek(GreyFile, kFixedPaletteOffset);
    pc::CheckFileError();
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t blue = ReadGreyByte();
        const uint8_t green = ReadGreyByte();
        const uint8_t red = ReadGreyByte();
        // Read only to move on to the next four-byte entry.
        ReadGreyByte();  // reserved
        // The ramp goes by i, not by the file's colour: entry 200 gets intensity 50.
        const uint8_t intensity = GreyRamp(static_cast<uint8_t>(i));
        pc::PortOut(pc::kDacDataPort, intensity);
        pc::PortOut(pc::kDacDataPort, intensity);
        pc::PortOut(pc::kDacDataPort, intensity);
        GreyTable[i] = Luminance(red, green, blue);
    }
    // The file holds the bottom row first.
    for (int y = kGreyHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kGreyWidth; ++x) {
            const uint8_t grey = GreyTable[ReadGreyByte()];
            PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), grey);
            GreyBuffer[GreyIndex(x, y)] = grey;
        }
    }
    pc::CloseFile(GreyFile);
    pc::CheckFileError();
}
