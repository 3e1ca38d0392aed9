// The VGA CRT controller: the frame's geometry and where scanout reads it.
//
//   port   access  use
//   3D4h   r/w     index, bits 0-4 (the upper bits are dropped)
//   3D5h   r/w     data of the register the index names; the index stays.
//                  While 11h bit 7 is set, writes to 00h-07h are dropped but
//                  for 07h bit 4 (line compare bit 8).
//
//   index  register                 bits used here
//   01h    horizontal display end   character clocks shown, less one
//   07h    overflow                 1: vertical display end bit 8, 6: bit 9,
//                                   4: line compare bit 8
//   09h    maximum scan line        0-4: scan lines per row, less one;
//                                   7: each scan line twice
//   0Ch    start address high       the address counter at the frame's start
//   0Dh    start address low
//   11h    vertical retrace end     7: protect 00h-07h
//   12h    vertical display end     scan lines shown, less one (bits 0-7)
//   13h    offset                   row pitch in words (counter steps / 2)
//   14h    underline location       6: double-word addressing
//   17h    mode control             6: byte mode; 5: in word mode, counter
//                                   bit 15 (set) or 13 (clear) to address bit 0
//
// Registers 00h-18h exist; the index reaches 1Fh and the rest hold what is
// written to them.
#pragma once

#include <cstdint>

#include "platform/hardware.h"
#include "platform/devices/vga_registers.h"

namespace pc {

constexpr uint8_t kCrtcHorizontalTotal = 0x00;
constexpr uint8_t kCrtcHorizontalDisplayEnd = 0x01;
constexpr uint8_t kCrtcStartHorizontalBlanking = 0x02;
constexpr uint8_t kCrtcEndHorizontalBlanking = 0x03;
constexpr uint8_t kCrtcStartHorizontalRetrace = 0x04;
constexpr uint8_t kCrtcEndHorizontalRetrace = 0x05;
constexpr uint8_t kCrtcVerticalTotal = 0x06;
constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kCrtcPresetRowScan = 0x08;
constexpr uint8_t kCrtcMaxScanLine = 0x09;
constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCrtcStartAddressHigh = 0x0C;
constexpr uint8_t kCrtcStartAddressLow = 0x0D;
constexpr uint8_t kCrtcCursorLocationHigh = 0x0E;
constexpr uint8_t kCrtcCursorLocationLow = 0x0F;
constexpr uint8_t kCrtcVerticalRetraceStart = 0x10;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcVerticalDisplayEnd = 0x12;
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kCrtcUnderlineLocation = 0x14;
constexpr uint8_t kCrtcStartVerticalBlanking = 0x15;
constexpr uint8_t kCrtcEndVerticalBlanking = 0x16;
constexpr uint8_t kCrtcModeControl = 0x17;
constexpr uint8_t kCrtcLineCompare = 0x18;

// The registers that 11h bit 7 protects: 00h up to this one.
constexpr uint8_t kCrtcLastProtected = kCrtcOverflow;

constexpr uint8_t kCrtcOverflowDisplayEnd8 = 0x02;
constexpr uint8_t kCrtcOverflowLineCompare8 = 0x10;
constexpr uint8_t kCrtcOverflowDisplayEnd9 = 0x40;
constexpr uint8_t kCrtcMaxScanLineRows = 0x1F;
constexpr uint8_t kCrtcMaxScanLineDoubleScan = 0x80;
constexpr uint8_t kCrtcVerticalRetraceEndProtect = 0x80;
constexpr uint8_t kCrtcUnderlineDoubleWord = 0x40;
constexpr uint8_t kCrtcModeControlWordWrap15 = 0x20;
constexpr uint8_t kCrtcModeControlByteMode = 0x40;

// How the CRTC's address counter becomes a plane address, one a character
// clock.
struct CrtcAddressing {
    enum class Unit : uint8_t { Byte, Word, DoubleWord };
    Unit unit = Unit::Byte;
    uint32_t word_wrap_bit = 13;  // word mode: the counter bit that becomes address bit 0

    uint32_t PlaneAddress(uint32_t counter) const {
        switch (unit) {
            case Unit::DoubleWord:
                // Real hardware rotates counter bits 14-15 into address bits 0-1.
                return (counter << 2) | ((counter >> 14) & 3);
            case Unit::Word: return (counter << 1) | ((counter >> word_wrap_bit) & 1);
            case Unit::Byte: break;
        }
        return counter;
    }
};

struct VgaCrtc : IndexedRegisters<32> {
    void Write(uint8_t value) {
        if ((regs[kCrtcVerticalRetraceEnd] & kCrtcVerticalRetraceEndProtect) && index <= kCrtcLastProtected) {
            if (index == kCrtcOverflow) {
                regs[kCrtcOverflow] = static_cast<uint8_t>((regs[kCrtcOverflow] & ~kCrtcOverflowLineCompare8) |
                                                           (value & kCrtcOverflowLineCompare8));
            }
            return;
        }
        regs[index] = value;
    }

    // ---- The frame as scanout takes it ----
    int CharClocksShown() const { return regs[kCrtcHorizontalDisplayEnd] + 1; }
    int ScanLinesShown() const {
        const int overflow = regs[kCrtcOverflow];
        const int bit8 = (overflow & kCrtcOverflowDisplayEnd8) ? 0x100 : 0;
        const int bit9 = (overflow & kCrtcOverflowDisplayEnd9) ? 0x200 : 0;
        return (regs[kCrtcVerticalDisplayEnd] | bit8 | bit9) + 1;
    }
    // How many scan lines show each memory row.
    int ScanLinesPerRow() const {
        const int max_scan = regs[kCrtcMaxScanLine];
        const int lines = (max_scan & kCrtcMaxScanLineRows) + 1;
        return (max_scan & kCrtcMaxScanLineDoubleScan) ? 2 * lines : lines;
    }
    uint32_t StartAddress() const {
        return (static_cast<uint32_t>(regs[kCrtcStartAddressHigh]) << 8) | regs[kCrtcStartAddressLow];
    }
    // Counter steps from one row to the next: the offset register counts words.
    uint32_t RowStep() const { return 2u * regs[kCrtcOffset]; }
    // Double-word addressing wins over byte mode.
    CrtcAddressing Addressing() const {
        const uint8_t mode = regs[kCrtcModeControl];
        if (regs[kCrtcUnderlineLocation] & kCrtcUnderlineDoubleWord) return {.unit = CrtcAddressing::Unit::DoubleWord};
        if (mode & kCrtcModeControlByteMode) return {.unit = CrtcAddressing::Unit::Byte};
        return {.unit = CrtcAddressing::Unit::Word, .word_wrap_bit = (mode & kCrtcModeControlWordWrap15) ? 15u : 13u};
    }
};

}  // namespace pc
