// The image frame of the palette tools: argument check, open, mode set,
// palette into PaletteTable (and the DAC), 64 000 pixels drawn bottom row
// first while they are read, close. Also the shared PaletteEntry.
#pragma once

#include <cstdint>

#include "palette/fixed_layout.h"
#include "palette/luminance.h"

// One palette entry as read from the file (0 to 255 each), plain or counting.
template <bool kCounting>
struct PaletteEntryOf {
    uint8_t Red = 0, Green = 0, Blue = 0;
};
template <>
struct PaletteEntryOf<true> {
    uint8_t Red = 0, Green = 0, Blue = 0;
    uint16_t UseCount = 0;  // pixels counted against this entry
};
using PaletteEntry = PaletteEntryOf<false>;
using CountingPaletteEntry = PaletteEntryOf<true>;

template <bool kCounting>
uint8_t Luminance(const PaletteEntryOf<kCounting>& entry) {
    return Luminance(entry.Red, entry.Green, entry.Blue);
}

// What the frame counts per pixel, in the counting form.
enum class PixelCount : uint8_t {
    None,         // plain form
    ByIndex,      // UseCount of the pixel's entry
    ByLuminance,  // UseCount of the entry whose index is the pixel's Luminance
};

struct FrameForm {
    uint16_t mode = 0x13;
    bool load_dac = true;
    // Draws one pixel in place of PutPixel (the dithering programs); none: PutPixel.
    void (*draw_pixel)(int16_t x, int16_t y, uint8_t index) = nullptr;
    // Draws count pixels of row y from x rightwards in place of draw_pixel, so
    // that their work can overlap: each run is read whole first, and never
    // spans a refill of the input's block, so the reads fall between the
    // same pixels as one at a time.
    void (*draw_run)(int16_t x, int16_t y, const uint8_t* indices, uint16_t count) = nullptr;
};

// Steps 1 to 8 of the frame; ends the program with a program's own exit code
// (platform/exit_codes.h) on failure.
void RunFrame(PaletteEntry (&table)[256], const FrameForm& form = {});
void RunFrame(CountingPaletteEntry (&table)[256], PixelCount count, const FrameForm& form = {});
