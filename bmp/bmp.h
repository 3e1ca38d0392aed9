// Reading a BMP file (bmp/bmp_format.h): the signature test, the colour
// count, palette loading into the DAC, and where a picture's stored rows land
// on the screen. Only reading: nothing here writes a file.
#pragma once

#include <cstdint>

#include "bmp/bmp_format.h"
#include "platform/pc.h"

inline bool SignatureOk(const BITMAPFILEHEADER& header) { return header.bfType == kBmpSignature; }

// biClrUsed's low 16 bits when not 0, else by biBitCount (1: 2, 4: 16, 8: 256, else 0).
uint16_t ColourCount(const BITMAPINFOHEADER& info);

// The first palette entry of the placement by bfOffBits (may lie before the file's start).
inline int32_t PaletteOffsetByOffBits(const BITMAPFILEHEADER& header, uint16_t colours) {
    return static_cast<int32_t>(header.bfOffBits - uint32_t{kPaletteEntryBytes} * colours);
}

// The stored intensity as the DAC's 6-bit value.
inline uint8_t DacComponent(uint8_t stored) { return static_cast<uint8_t>(stored >> 2); }

// Index 0 to the DAC, then count entries, each filled by read_entry(RGBQUAD&)
// from the file. The DAC index wraps after 256 entries onto register 0.
template <class ReadEntry>
void LoadPalette(uint16_t count, ReadEntry read_entry) {
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    RGBQUAD entry{};
    for (uint32_t i = 0; i < count; ++i) {
        read_entry(entry);
        pc::PortOut(pc::kDacDataPort, DacComponent(entry.rgbRed));
        pc::PortOut(pc::kDacDataPort, DacComponent(entry.rgbGreen));
        pc::PortOut(pc::kDacDataPort, DacComponent(entry.rgbBlue));
    }
}

// An entry reader from a byte source: blue, green, red, reserved.
template <class ReadByteFn>
auto EntryFromBytes(ReadByteFn read_byte) {
    return [read_byte](RGBQUAD& entry) {
        entry.rgbBlue = read_byte();
        entry.rgbGreen = read_byte();
        entry.rgbRed = read_byte();
        entry.rgbReserved = read_byte();
    };
}

// ---- Where the stored rows land ----------------------------------------------

// (screen - size) as a 32-bit two's-complement difference, shifted right
// logically by one, low 16 bits: half the room, or 32768 and more when the
// picture is larger than the screen. size is the header field's bit pattern.
uint16_t CentreOffset(uint16_t screen, uint32_t size);

inline bool TopDown(const BITMAPINFOHEADER& info) { return info.biHeight < 0; }
// The height without its sign, as a 32-bit pattern.
inline uint32_t PictureHeight(const BITMAPINFOHEADER& info) {
    const uint32_t stored = static_cast<uint32_t>(info.biHeight);
    return TopDown(info) ? 0u - stored : stored;
}

// The screen rows and columns a picture's stored rows are drawn on.
struct RowPlan {
    bool rows = false;        // any row drawn
    bool columns = false;     // a row draws (and reads) anything
    uint16_t first_row = 0;   // screen row of the first stored row
    uint16_t last_row = 0;    // screen row of the last stored row
    bool top_down = false;    // rows go down the screen (else up)
    uint16_t first_column = 0;
    uint16_t last_column = 0;
    uint32_t pad = 0;         // bytes skipped after each stored row
};

// left, top: the picture's top-left corner on the screen. A bottom-up
// picture's first stored row is on row top + height - 1 (low 16 bits), and no
// row is drawn when that is below top as unsigned; the same for the columns.
// A picture wider or taller than the screen, or of width or height 0, draws
// nothing. bytes_per_pixel sizes the row padding.
RowPlan PlanRows(const BITMAPINFOHEADER& info, uint16_t left, uint16_t top, uint16_t screen_width,
                 uint16_t screen_height, uint32_t bytes_per_pixel);

// Each stored row in file order: row(y) draws (and reads) the row's pixels
// from first_column to last_column, then skip_byte() for each pad byte. The
// row counter is compared with its last value after the body, so it never
// passes it.
template <class RowFn, class SkipByteFn>
void ForEachStoredRow(const RowPlan& plan, RowFn row, SkipByteFn skip_byte) {
    if (!plan.rows) return;
    uint16_t y = plan.first_row;
    for (;;) {
        if (plan.columns) {
            row(y);
            for (uint32_t i = 0; i < plan.pad; ++i) skip_byte();
        }
        if (y == plan.last_row) break;
        if (plan.top_down) {
            ++y;
        } else {
            --y;
        }
    }
}

// The same, pixel by pixel: pixel(x, y) for each column left to right (pixel
// reads its own bytes); the column counter too stops at its last value.
template <class PixelFn, class SkipByteFn>
void DrawStoredRows(const RowPlan& plan, PixelFn pixel, SkipByteFn skip_byte) {
    ForEachStoredRow(
        plan,
        [&](uint16_t y) {
            uint16_t x = plan.first_column;
            for (;;) {
                pixel(x, y);
                if (x == plan.last_column) break;
                ++x;
            }
        },
        skip_byte);
}
