// The VGA attribute controller. Its registers are kept and read back; the
// 256-colour scanout does not need them.
//
//   port   access  use
//   3C0h   write   index (bits 0-4) and data in turn, a flip-flop telling
//                  which comes next
//          read    the index
//   3C1h   read    data of the register the index names
//   3DAh   read    (the input status port) resets the flip-flop to index
//
//   index  register
//   00h-0Fh  palette: text attribute colour to DAC entry
//   10h    attribute mode control
#pragma once

#include <array>
#include <cstdint>

#include "platform/hardware.h"

namespace pc {

constexpr uint8_t kAttrModeControl = 0x10;

struct VgaAttribute {
    static constexpr uint8_t kIndexBits = 0x1F;

    std::array<uint8_t, kIndexBits + 1> regs{};
    uint8_t index = 0;
    bool data_next = false;  // the flip-flop

    void Write(uint8_t value) {
        if (data_next) {
            regs[index] = value;
        } else {
            index = value & kIndexBits;
        }
        data_next = !data_next;
    }
    uint8_t Data() const { return regs[index]; }
    void ResetFlipFlop() { data_next = false; }
};

}  // namespace pc
