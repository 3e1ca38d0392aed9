// The VGA DAC: 256 colours of three 6-bit components.
//
//   port   access  use
//   3C6h   r/w     pixel mask, ANDed with each pixel before the lookup
//   3C7h   write   read index; the component counter back to red
//          read    state: 03h after a read index was set, 00h after a write index
//   3C8h   r/w     write index; the component counter back to red
//   3C9h   r/w     data: red, green, blue. Reads and writes share the one
//                  counter; after the third component the index of that
//                  direction moves to the next entry, wrapping at 256. A
//                  written entry takes effect when its blue arrives.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/hardware.h"

namespace pc {

constexpr uint8_t kDacComponents = 3;  // red, green, blue
constexpr uint8_t kDacComponentBits = 0x3F;  // 6 bits; the top two of a written byte are lost
constexpr uint8_t kDacStateReading = 0x03;
constexpr uint8_t kDacStateWriting = 0x00;

// The palettes the BIOS mode set loads, 6-bit components. The text palette
// has an entry for each rgbRGB value the attribute controller can give.
constexpr int kTextPaletteEntries = 64;
extern const uint8_t kPalette256[kDacEntries][kDacComponents];
extern const uint8_t kPaletteText[kTextPaletteEntries][kDacComponents];

struct VgaDac {
    using Entry = std::array<uint8_t, kDacComponents>;

    std::array<Entry, kDacEntries> entries{};
    // uint8_t indices wrap at 256 as the hardware's do.
    uint8_t write_index = 0;
    uint8_t read_index = 0;
    uint8_t component = 0;  // 0 red, 1 green, 2 blue
    bool reading = false;
    Entry pending{};  // the entry being written, until its blue
    uint8_t pixel_mask = 0xFF;
    std::bitset<kDacEntries> written;  // entries completed since the last refresh

    // The first count entries from palette, the rest black; indices, counter
    // and pixel mask as after a mode set.
    void Load(const uint8_t (*palette)[kDacComponents], int count);
    void SetReadIndex(uint8_t value);
    void SetWriteIndex(uint8_t value);
    void WriteData(uint8_t value);
    uint8_t ReadData();
    uint8_t State() const { return reading ? kDacStateReading : kDacStateWriting; }
};

}  // namespace pc
