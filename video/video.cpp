/*
 * Sets video modes through interrupt 10h and stores pixels through a 64 KB window. SetVideoMode
 * comes first: it fills ModeInfoBlock, whose line length turns x and y into a linear offset. Bits
 * 16 to 23 of that offset pick the bank, the low 16 bits the place in the window. CurrentBank
 * remembers the last bank asked for, so that stores within one bank make no BIOS call.
 */
#include "video/video.h"

#include <algorithm>

VbeModeInfo ModeInfoBlock{};
uint16_t CurrentBank = 0;

void ResetVideoUnit() {
    ModeInfoBlock = VbeModeInfo{};
    CurrentBank = 0;
}

namespace {

constexpr uint16_t kVbeOk = 0x004F;

}  // namespace

bool GetVesaModeInfo(uint16_t mode, VbeModeInfo& block) {
    pc::CpuRegisters regs;
    regs.ax = 0x4F01;
    regs.cx = mode;
    regs.es_di = &block;
    pc::CallInterrupt(0x10, regs);
    return regs.ax == kVbeOk;
}

bool SetVesaMode(uint16_t mode) {
    pc::CpuRegisters regs;
    regs.ax = 0x4F02;
    regs.bx = mode;
    pc::CallInterrupt(0x10, regs);
    return regs.ax == kVbeOk;
}

bool SetVesaWindow(uint16_t position) {
    pc::CpuRegisters regs;
    regs.ax = 0x4F05;
    regs.bx = 0;  // set the position of window A
    regs.dx = position;
    pc::CallInterrupt(0x10, regs);
    return regs.ax == kVbeOk;
}

bool SetVideoMode(uint16_t mode) {
    CurrentBank = 0;
    // Bit 7 is masked out of the test: 93h counts as 13h (19), below 20, yet still reaches the
    // BIOS in AL.
    if ((mode & 0xFF7F) < 20) {
        ModeInfoBlock.BytesPerScanLine = 320;
        ModeInfoBlock.XResolution = 320;
        ModeInfoBlock.YResolution = 200;
        pc::CpuRegisters regs;
        regs.ax = static_cast<uint8_t>(mode);  // AH = 00h: set video mode
        pc::CallInterrupt(0x10, regs);
        return pc::Peek(pc::kBiosDataSegment, pc::kBiosVideoModeOffset) == (mode & 0x7F);
    }
    if (!GetVesaModeInfo(mode, ModeInfoBlock)) return false;
    return SetVesaMode(mode);
}

// The BIOS counts window positions in granularity units: with WinSize 64 and WinGranularity 4 the
// step is 16, so bank 3 goes to position 48.
void MoveToBank(uint8_t bank) {
    // Window size over granularity in real arithmetic; granularity 0 (no mode
    // information loaded) is the run-time's division by zero.
    const int32_t step =
        pc::Round(pc::Real(uint32_t{ModeInfoBlock.WinSize}) / pc::Real(uint32_t{ModeInfoBlock.WinGranularity}));
    const uint32_t position = static_cast<uint32_t>(bank) * static_cast<uint32_t>(step);
    SetVesaWindow(static_cast<uint16_t>(position));
    CurrentBank = bank;
}

void PutPixelAside(uint32_t offset, uint8_t colour) {
    SelectBank(static_cast<uint8_t>(offset >> 16));
    pc::Poke(VideoSegment, static_cast<uint16_t>(offset), colour);
}

// Relies on the caller having selected the blue byte's bank. With blue at FFFEh, green still fits
// at FFFFh and red, at 10000h, moves to bank 1.
void PutStraddlingGreenRed(uint32_t blue_at, uint8_t green, uint8_t red) {
    const uint8_t bytes[2] = {green, red};
    uint32_t at = blue_at;
    for (uint8_t value : bytes) {
        ++at;
        // Bits 16 to 31 against CurrentBank, both unsigned.
        if ((at >> 16) > CurrentBank) SelectBank(static_cast<uint8_t>(at >> 16));
        pc::Poke(VideoSegment, static_cast<uint16_t>(at), value);
    }
}

void PutPixelRow(int16_t x, int16_t y, const uint8_t* colours, uint16_t count) {
    const int32_t first = int32_t{y} * int32_t{ModeInfoBlock.BytesPerScanLine} + int32_t{x};
    uint32_t done = 0;
    while (done < count) {
        const uint32_t offset = static_cast<uint32_t>(first) + done;
        SelectBank(static_cast<uint8_t>(offset >> 16));
        // Stops at the bank's end: from offset 65480 at most 56 pixels go out before the next
        // bank.
        const uint32_t run = std::min<uint32_t>(count - done, 0x10000u - (offset & 0xFFFFu));
        pc::PokeBlock(VideoSegment, static_cast<uint16_t>(offset), colours + done, run);
        done += run;
    }
}
