// chipvideo: the chipset's own 640 x 480 x 256 mode, set through the BIOS, its
// 64 KB bank chosen by writing the chipset's bank port. A unit apart from the
// video unit, with routines of the same names: a program uses one or the other.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace chipvideo {

constexpr uint16_t LineWidth = 640;  // bytes a scan line
constexpr uint16_t BankPort = pc::kChipsetBankPort;

// Every mode goes to the BIOS; true when the BIOS reports it as the current mode.
bool SetVideoMode(uint16_t mode);
// Writes the bank register, changed or not.
void SelectBank(uint8_t bank);
// No clipping: the caller keeps to the mode's 640 x 480.
void PutPixel(int16_t x, int16_t y, uint8_t colour);

}  // namespace chipvideo
