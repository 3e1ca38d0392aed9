// The PC's fixed addresses, named once for the programs and for the adapter
// that answers them: the VGA's I/O ports, the video segment and the BIOS data
// byte of the mode, mode 13h's screen, and the VBE mode information record
// that the BIOS fills and the video unit reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// ---- I/O ports -----------------------------------------------------------------

constexpr uint16_t kAttrPort = 0x3C0;           // attribute controller: index and data, by a flip-flop
constexpr uint16_t kAttrDataReadPort = 0x3C1;
constexpr uint16_t kMiscOutputWritePort = 0x3C2;  // miscellaneous output: written here, read back at 3CCh
constexpr uint16_t kSeqIndexPort = 0x3C4;       // sequencer
constexpr uint16_t kSeqDataPort = 0x3C5;
constexpr uint16_t kDacPixelMaskPort = 0x3C6;   // DAC
constexpr uint16_t kDacReadIndexPort = 0x3C7;   // reads give the state
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;        // red, green, blue of one entry, then the next
constexpr uint16_t kMiscOutputReadPort = 0x3CC;
constexpr uint16_t kGcIndexPort = 0x3CE;        // graphics controller
constexpr uint16_t kGcDataPort = 0x3CF;
constexpr uint16_t kCrtcIndexPort = 0x3D4;      // CRT controller
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint16_t kChipsetBankPort = 0x3D8;    // the chipset's bank register
constexpr uint16_t kInputStatusPort = 0x3DA;

constexpr uint8_t kStatusVerticalRetrace = 0x08;  // input status bit 3
constexpr uint8_t kStatusDisplayBlanking = 0x01;  // input status bit 0

constexpr int kDacEntries = 256;
// Sequencer register 02h: the planes a CPU write reaches, one bit each.
constexpr uint8_t kSeqMapMask = 0x02;

// ---- Memory ----------------------------------------------------------------------

constexpr uint16_t VideoSegment = 0xA000;
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosVideoModeOffset = 0x0049;

// Mode 13h: one byte a pixel at VideoSegment:y * 320 + x.
constexpr uint16_t kMode13Width = 320;
constexpr uint16_t kMode13Height = 200;

// ---- The VBE mode information record (function 4F01h) -----------------------

// A firmware format, so the offsets are fixed.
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
static_assert(offsetof(VbeModeInfo, WinASegment) == 8 && offsetof(VbeModeInfo, BytesPerScanLine) == 16);
static_assert(offsetof(VbeModeInfo, XResolution) == 18 && offsetof(VbeModeInfo, YResolution) == 20);
static_assert(offsetof(VbeModeInfo, BitsPerPixel) == 25 && offsetof(VbeModeInfo, NumberOfImagePages) == 29);
static_assert(offsetof(VbeModeInfo, RedMaskSize) == 31 && offsetof(VbeModeInfo, DirectColorModeInfo) == 39);

}  // namespace pc

// Programs and units write it unqualified: Poke(VideoSegment, offset, colour).
using pc::VideoSegment;
