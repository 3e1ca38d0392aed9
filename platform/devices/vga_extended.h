// The SVGA extensions behind the VBE BIOS: the extended modes' geometry, the
// position of window A in the 1 MiB of video memory, and the chipset's own
// bank port.
//
//   port   access  use
//   3D8h   r/w     bank register of the chipset mode (BIOS mode 5Dh): kept and
//                  read back on the SVGA profiles; in mode 5Dh it puts window A
//                  on 64 KB bank (value mod 16), elsewhere the window moves only
//                  through the VBE call (4F05h). Absent on the plain VGA and EGA.
//
// In an extended mode window offset o is linear byte window_base_bytes + o.
#pragma once

#include <cstdint>

#include "platform/hardware.h"

namespace pc {

struct VgaExtended {
    bool enabled = false;  // an extended mode is in force
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t pitch_bytes = 0;
    uint32_t window_base_bytes = 0;  // window A; 0 in the VGA modes
    uint8_t chipset_bank = 0;
    bool chipset_mode = false;  // mode 5Dh: 3D8h chooses the window's bank
};

// The chipset's 640 x 480 x 256 mode, reached through the BIOS mode set.
constexpr uint8_t kChipsetMode = 0x5D;
constexpr uint16_t kChipsetModeWidth = 640;
constexpr uint16_t kChipsetModeHeight = 480;

}  // namespace pc
