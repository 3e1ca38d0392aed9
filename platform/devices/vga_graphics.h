// The VGA graphics controller.
//
//   port   access  use
//   3CEh   r/w     index, bits 0-3 (the upper bits are dropped)
//   3CFh   r/w     data of the register the index names; the index stays
//
//   index  register         bits used here
//   00h    set/reset
//   01h    enable set/reset
//   02h    colour compare
//   03h    data rotate
//   04h    read map select  0-1: the plane an unchained CPU read comes from
//   05h    graphics mode
//   06h    miscellaneous    2-3: memory map (0 A000h 128K, 1 A000h 64K,
//                                2 B000h 32K, 3 B800h 32K)
//   07h    colour don't care
//   08h    bit mask
//
// Only the window and the read plane are emulated: writes store the CPU byte
// as it comes (write mode 0 with set/reset, rotate and bit mask at rest).
#pragma once

#include <cstdint>

#include "platform/hardware.h"
#include "platform/devices/vga_registers.h"

namespace pc {

constexpr uint8_t kGcSetReset = 0x00;
constexpr uint8_t kGcEnableSetReset = 0x01;
constexpr uint8_t kGcColourCompare = 0x02;
constexpr uint8_t kGcDataRotate = 0x03;
constexpr uint8_t kGcReadMapSelect = 0x04;
constexpr uint8_t kGcGraphicsMode = 0x05;
constexpr uint8_t kGcMiscellaneous = 0x06;
constexpr uint8_t kGcColourDontCare = 0x07;
constexpr uint8_t kGcBitMask = 0x08;

constexpr uint8_t kGcReadMapPlane = 0x03;
constexpr int kGcMemoryMapShift = 2;
constexpr uint8_t kGcMemoryMapBits = 0x03;
constexpr uint8_t kGcMemoryMapA000Long = 0;   // A000h, 128 KB
constexpr uint8_t kGcMemoryMapA000 = 1;       // A000h, 64 KB
constexpr uint8_t kGcMemoryMapB000 = 2;       // B000h, 32 KB
constexpr uint8_t kGcMemoryMapB800 = 3;       // B800h, 32 KB (the text modes)

struct VgaGraphics : IndexedRegisters<16> {
    void Write(uint8_t value) { regs[index] = value; }
    uint8_t ReadMap() const { return regs[kGcReadMapSelect] & kGcReadMapPlane; }
    uint8_t MemoryMap() const { return (regs[kGcMiscellaneous] >> kGcMemoryMapShift) & kGcMemoryMapBits; }
    // Whether the CPU's accesses at A000h reach video memory at all.
    bool DecodesA000() const { return MemoryMap() <= kGcMemoryMapA000; }
};

}  // namespace pc
