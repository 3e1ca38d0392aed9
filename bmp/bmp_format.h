// The BMP file's layout: its records as they lie in the file, their sizes,
// the signature, the compressions and the row padding. The viewers read by
// it, the fixed layout is one case of it and the importer writes by it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the records are filled straight from the file's bytes");

#pragma pack(push, 1)
// 14 bytes at offset 0.
struct BITMAPFILEHEADER {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;  // where the pixels start
};
// 40 bytes at offset 14.
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // negative: rows stored top row first
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
// One stored palette entry.
struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
// One stored 24-bit pixel.
struct RGBTRIPLE {
    uint8_t rgbtBlue;
    uint8_t rgbtGreen;
    uint8_t rgbtRed;
};
#pragma pack(pop)

static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biWidth) == 4);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == 8 && offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16 && offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3);

constexpr uint16_t kBmpSignature = 19778;  // "BM"
constexpr uint16_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr uint16_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr int32_t kHeadersEnd = kFileHeaderBytes + kInfoHeaderBytes;  // 54
constexpr uint16_t kPaletteEntryBytes = sizeof(RGBQUAD);
constexpr uint16_t BI_RGB = 0;
constexpr uint16_t BI_RLE8 = 1;
constexpr uint16_t BI_RLE4 = 2;

// Row bytes are padded to a multiple of 4 in the file.
constexpr uint32_t RowPadBytes(uint32_t row_bytes) { return (4u - (row_bytes & 3u)) & 3u; }
