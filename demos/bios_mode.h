// The demos set their modes through the video BIOS themselves: INT 10h with a
// register record of which only AX is set, the result not examined.
#pragma once

#include <cstdint>

#include "platform/pc.h"

inline void SetModeByInterrupt(uint16_t ax) {
    pc::CpuRegisters regs;
    regs.ax = ax;
    pc::CallInterrupt(0x10, regs);
}
