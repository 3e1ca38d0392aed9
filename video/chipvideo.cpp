#include "video/chipvideo.h"

#include "platform/pc.h"

namespace chipvideo {

bool SetVideoMode(uint16_t mode) {
    pc::CpuRegisters regs;
    regs.ax = mode;  // AH = 00h for the modes used: set video mode AL
    pc::CallInterrupt(0x10, regs);
    return pc::Peek(pc::kBiosDataSegment, pc::kBiosVideoModeOffset) == (mode & 0x7F);
}

void SelectBank(uint8_t bank) { pc::PortOut(BankPort, bank); }

void PutPixel(int16_t x, int16_t y, uint8_t colour) {
    // Unsigned arithmetic: the 32-bit two's-complement offset, without overflow.
    const uint32_t offset = static_cast<uint32_t>(int32_t{y}) * LineWidth + static_cast<uint32_t>(int32_t{x});
    SelectBank(static_cast<uint8_t>(offset >> 16));
    pc::Poke(VideoSegment, static_cast<uint16_t>(offset), colour);
}

}  // namespace chipvideo
