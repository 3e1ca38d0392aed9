// The VGA sequencer.
//
//   port   access  use
//   3C4h   r/w     index, bits 0-2 (the upper bits are dropped)
//   3C5h   r/w     data of the register the index names; the index stays
//
//   index  register         bits used here
//   00h    reset
//   01h    clocking mode
//   02h    map mask         0-3: the planes an unchained CPU write reaches
//   03h    character map
//   04h    memory mode      3: chain-4 (CPU offset o is plane o & 3)
#pragma once

#include <cstdint>

#include "platform/hardware.h"
#include "platform/devices/vga_registers.h"

namespace pc {

constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kSeqClockingMode = 0x01;
constexpr uint8_t kSeqCharacterMap = 0x03;
constexpr uint8_t kSeqMemoryMode = 0x04;

constexpr uint8_t kSeqMapMaskPlanes = 0x0F;
constexpr uint8_t kSeqMemoryModeChain4 = 0x08;

struct VgaSequencer : IndexedRegisters<8> {
    void Write(uint8_t value) { regs[index] = value; }
    bool Chain4() const { return (regs[kSeqMemoryMode] & kSeqMemoryModeChain4) != 0; }
    uint8_t MapMask() const { return regs[kSeqMapMask] & kSeqMapMaskPlanes; }
};

}  // namespace pc
