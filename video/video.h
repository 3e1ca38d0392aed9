// The video unit: BIOS and VBE mode sets, the mode information of the mode in
// force, and 256-colour pixels through the 64 KB window at A000h with bank
// switching only when a pixel lies in another bank than the last one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc.h"

// The VBE mode information record (function 4F01h); a firmware format, so the
// offsets are fixed.
struct VbeModeInfo {
    uint16_t ModeAttributes;       // 0
    uint8_t WinAAttributes;        // 2
    uint8_t WinBAttributes;        // 3
    uint16_t WinGranularity;       // 4, KB
    uint16_t WinSize;              // 6, KB
    uint16_t WinASegment;          // 8
    uint16_t WinBSegment;          // 10
    uint32_t WinFuncPtr;           // 12
    uint16_t BytesPerScanLine;     // 16
    uint16_t XResolution;          // 18
    uint16_t YResolution;          // 20
    uint8_t XCharSize;             // 22
    uint8_t YCharSize;             // 23
    uint8_t NumberOfPlanes;        // 24
    uint8_t BitsPerPixel;          // 25
    uint8_t NumberOfBanks;         // 26
    uint8_t MemoryModel;           // 27
    uint8_t BankSize;              // 28
    uint8_t NumberOfImagePages;    // 29
    uint8_t Reserved;              // 30
    uint8_t RedMaskSize;           // 31
    uint8_t RedFieldPosition;      // 32
    uint8_t GreenMaskSize;         // 33
    uint8_t GreenFieldPosition;    // 34
    uint8_t BlueMaskSize;          // 35
    uint8_t BlueFieldPosition;     // 36
    uint8_t RsvdMaskSize;          // 37
    uint8_t RsvdFieldPosition;     // 38
    uint8_t DirectColorModeInfo;   // 39
    uint8_t Rest[216];             // 40..255
};
static_assert(sizeof(VbeModeInfo) == 256);
static_assert(offsetof(VbeModeInfo, WinGranularity) == 4 && offsetof(VbeModeInfo, WinSize) == 6);
static_assert(offsetof(VbeModeInfo, BytesPerScanLine) == 16 && offsetof(VbeModeInfo, XResolution) == 18);
static_assert(offsetof(VbeModeInfo, YResolution) == 20 && offsetof(VbeModeInfo, BitsPerPixel) == 25);

// Unit state: zero at program start except VideoSegment.
extern VbeModeInfo ModeInfoBlock;
extern uint16_t CurrentBank;
constexpr uint16_t VideoSegment = 0xA000;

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

inline void PutPixel(int16_t x, int16_t y, uint8_t colour) {
    const int32_t offset = int32_t{y} * int32_t{ModeInfoBlock.BytesPerScanLine} + int32_t{x};
    SelectBank(static_cast<uint8_t>(static_cast<uint32_t>(offset) >> 16));
    pc::Poke(VideoSegment, static_cast<uint16_t>(offset), colour);
}

// count pixels from (x, y) to the right: the same stores and window moves as
// count PutPixel calls, with the stores of each bank made as one block.
void PutPixelRow(int16_t x, int16_t y, const uint8_t* colours, uint16_t count);
