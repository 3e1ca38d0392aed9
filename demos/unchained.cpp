#include "demos/unchained.h"

#include "platform/pc.h"

void UnchainedSetup() {
    pc::PortOutW(pc::kCrtcIndexPort, 0x4009);  // maximum scan line 0: 400 rows on 400 lines
    pc::PortOutW(pc::kSeqIndexPort, 0x0604);  // chain 4 off, odd/even off, extended memory
    pc::PortOutW(pc::kCrtcIndexPort, 0x0014);  // double-word addressing off
    pc::PortOutW(pc::kCrtcIndexPort, 0xE317);  // byte addressing mode
}

void LoadGreyRamp() {
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (uint8_t i = 0; i < 64; ++i) {
        pc::PortOut(pc::kDacDataPort, i);
        pc::PortOut(pc::kDacDataPort, i);
        pc::PortOut(pc::kDacDataPort, i);
    }
}

void PlanarPutPixel(int16_t x, int16_t y, uint8_t colour) {
    // 32-bit signed, so rows past 102 do not overflow; only the low 16 bits address the window.
    const int32_t offset = int32_t{y} * int32_t{pc::kMode13Width} + int32_t{x};
    pc::PortOut(pc::kSeqIndexPort, pc::kSeqMapMask);
    pc::PortOut(pc::kSeqDataPort, PlaneMasks[offset & 3]);
    pc::Poke(VideoSegment, static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 2), colour);
}
