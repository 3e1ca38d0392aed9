#include "viewers/rle8.h"

#include <algorithm>

#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

uint16_t CurX = 0, CurY = 0;
uint8_t First = 0, Second = 0;
uint16_t RunCounter = 0;

namespace {

constexpr uint8_t kEscape = 0, kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2;

// Bytes of the file from the reader's position on. Past the end the reader
// would hand out stale bytes for ever: the stream ends there instead.
int64_t StreamLeft = 0;

bool NextStreamByte(uint8_t& byte) {
    if (StreamLeft <= 0) return false;
    --StreamLeft;
    byte = ReadByte();
    return true;
}

// The stream's next two bytes into First and Second, as two NextStreamBytes:
// false when it ends first. Both from the buffer when it holds them, so a
// run costs the reader one step, not two.
bool NextStreamPair() {
    if (__builtin_expect((StreamLeft >= 2) & (BufferIndex <= kInputBlockBytes - 2), 1)) {
        First = InputBuffer[BufferIndex];
        Second = InputBuffer[BufferIndex + 1];
        BufferIndex = static_cast<uint16_t>(BufferIndex + 2);
        StreamLeft -= 2;
        return true;
    }
    return NextStreamByte(First) && NextStreamByte(Second);
}

// rows stored rows further on: up the screen, or down it for a top-down file.
void StepRows(uint8_t rows) {
    if (TopDown(InfoHeader)) {
        CurY = static_cast<uint16_t>(CurY + rows);
    } else {
        CurY = static_cast<uint16_t>(CurY - rows);
    }
}

}  // namespace

void ResetRle8() {
    CurX = CurY = 0;
    First = Second = 0;
    RunCounter = 0;
    StreamLeft = 0;
}

void PlotNextPixel(uint8_t colour) {
    pc::Poke(VideoSegment, static_cast<uint16_t>(CurY * pc::kMode13Width + CurX), colour);
    ++CurX;
}

void DecodeRle8() {
    const int64_t position = int64_t{BlockCounter - 1} * kInputBlockBytes + BufferIndex;
    StreamLeft = pc::FileBytes(InputFile) - position;
    CurX = Left;
    CurY = TopDown(InfoHeader) ? Top : static_cast<uint16_t>(uint32_t{Top} + PictureHeight(InfoHeader) - 1u);
    for (;;) {
        if (!NextStreamPair()) return;
        if (First != kEscape) {
            // The run's pixels lie at consecutive offsets of the segment:
            // one fill stores what First PlotNextPixels would.
            pc::PokeFill(VideoSegment, static_cast<uint16_t>(CurY * pc::kMode13Width + CurX), Second, First);
            CurX = static_cast<uint16_t>(CurX + First);
            RunCounter = First;
            continue;
        }
        uint8_t byte = 0;
        switch (Second) {
            case kEndOfLine:
                CurX = Left;
                StepRows(1);
                break;
            case kEndOfBitmap: return;
            case kDelta:
                if (!NextStreamByte(byte)) return;
                CurX = static_cast<uint16_t>(CurX + byte);
                if (!NextStreamByte(byte)) return;
                StepRows(byte);
                break;
            default:
                RunCounter = 0;
                while (RunCounter < Second) {
                    // As many of the run's bytes as the buffer holds at once:
                    // the same bytes as one NextStreamByte each.
                    if (StreamLeft <= 0) return;
                    if (BufferIndex == kInputBlockBytes) RefillInput();
                    const auto batch = static_cast<uint16_t>(
                        std::min<int64_t>({Second - RunCounter, kInputBlockBytes - BufferIndex, StreamLeft}));
                    // Consecutive offsets of the segment again: one block
                    // stores what batch PlotNextPixels would.
                    pc::PokeBlock(VideoSegment, static_cast<uint16_t>(CurY * pc::kMode13Width + CurX),
                                  &InputBuffer[BufferIndex], batch);
                    CurX = static_cast<uint16_t>(CurX + batch);
                    BufferIndex = static_cast<uint16_t>(BufferIndex + batch);
                    StreamLeft -= batch;
                    RunCounter = static_cast<uint16_t>(RunCounter + batch);
                }
                if ((Second & 1) != 0 && !NextStreamByte(byte)) return;  // the pad byte
                break;
        }
    }
}
