// The video unit: BIOS and VBE mode sets, the mode information of the mode in
// force, and 256-colour pixels through the 64 KB window at A000h with bank
// switching only when a pixel lies in another bank than the last one.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The VBE mode information record (function 4F01h), as the BIOS fills it.
using pc::VbeModeInfo;

// Unit state: zero at program start except VideoSegment.
extern VbeModeInfo ModeInfoBlock;
extern uint16_t CurrentBank;

// The unit's state as at program start, for a program run again in the same process (the fuzz targets).
void ResetVideoUnit();

bool GetVesaModeInfo(uint16_t mode, VbeModeInfo& block);
bool SetVesaMode(uint16_t mode);
bool SetVesaWindow(uint16_t position);
// True when the mode is in force. Modes below 20 (bit 7 aside) go to the BIOS.
bool SetVideoMode(uint16_t mode);

// The window move, out of line: pixels pay for it only when the bank changes.
void MoveToBank(uint8_t bank);

inline void SelectBank(uint8_t bank) {
    if (__builtin_expect(bank != CurrentBank, 0)) MoveToBank(bank);
}

// A pixel that needs a window move or the adapter's slow path, out of line so
// that the common case has no call in it.
[[gnu::cold, gnu::noinline]] void PutPixelAside(uint32_t offset, uint8_t colour);

inline void PutPixel(int16_t x, int16_t y, uint8_t colour) {
    const uint32_t offset =
        static_cast<uint32_t>(int32_t{y} * int32_t{ModeInfoBlock.BytesPerScanLine} + int32_t{x});
    // The common case behind one branch: the pixel's bank is in the window and
    // the window takes plain stores.
    pc::VideoByte* const base = pc::g_cpu_window.base;
    if (__builtin_expect((static_cast<uint8_t>(offset >> 16) == CurrentBank) & (base != nullptr), 1)) {
        base[static_cast<uint16_t>(offset)] = pc::VideoByte{colour};
    } else {
        PutPixelAside(offset, colour);
    }
}

// count pixels from (x, y) to the right: the same stores and window moves as
// count PutPixel calls, with the stores of each bank made as one block.
void PutPixelRow(int16_t x, int16_t y, const uint8_t* colours, uint16_t count);

// ---- Direct colour: the writers of the 15/16-bit and 24/32-bit VBE modes ----

// The green and red bytes of a pixel whose blue byte is at the end of a bank,
// out of line: each moves the window on when it lies in a higher bank.
void PutStraddlingGreenRed(uint32_t blue_at, uint8_t green, uint8_t red);

// One pixel of a 24-bit mode (blue, green, red at increasing addresses), or of
// a 32-bit mode when BitsPerPixel is 32 (the fourth byte is left alone). A
// pixel across a 64 KB boundary moves the window between its bytes and leaves
// it on the bank of the red byte.
inline void PutPixelRGB(int16_t x, int16_t y, uint8_t red, uint8_t green, uint8_t blue) {
    // 32-bit two's-complement arithmetic, done unsigned so that far-off
    // coordinates wrap instead of overflowing.
    const uint32_t sx = static_cast<uint32_t>(int32_t{x});
    uint32_t at = static_cast<uint32_t>(int32_t{y}) * ModeInfoBlock.BytesPerScanLine + 3 * sx;
    if (ModeInfoBlock.BitsPerPixel == 32) at += sx;
    SelectBank(static_cast<uint8_t>(at >> 16));
    pc::Poke(VideoSegment, static_cast<uint16_t>(at), blue);
    if (__builtin_expect((at & 0xFFFF) > 0xFFFD, 0)) {
        PutStraddlingGreenRed(at, green, red);
        return;
    }
    // All three bytes lie in the bank just selected: no byte moves the window.
    pc::Poke(VideoSegment, static_cast<uint16_t>(at + 1), green);
    pc::Poke(VideoSegment, static_cast<uint16_t>(at + 2), red);
}

// One 16-bit pixel value, low byte first. Pixels start at even offsets in the
// modes that use it, so both bytes lie in one bank.
inline void PutPixelWord(int16_t x, int16_t y, uint16_t colour) {
    const uint32_t at = static_cast<uint32_t>(int32_t{y}) * ModeInfoBlock.BytesPerScanLine +
                        2 * static_cast<uint32_t>(int32_t{x});
    SelectBank(static_cast<uint8_t>(at >> 16));
    pc::PokeW(VideoSegment, static_cast<uint16_t>(at), colour);
}
