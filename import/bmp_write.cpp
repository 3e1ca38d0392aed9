/*
 * Builds complete BMP files in memory: 8-bit with a palette, plain or run-length encoded, and
 * 24-bit. The headers come first and state the size of the pixel data, so EightBitFile and
 * Rle8File produce that data before the headers are made. Pictures hold their rows top first and
 * without padding, while the files store the bottom row first. The functions do not check that a
 * picture's buffer matches its width and height; callers must see to that.
 */
#include "import/bmp_write.h"

#include <cstring>

#include "bmp/bmp_format.h"
#include "palette/fixed_layout.h"

namespace picture_import {
namespace {

constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots an inch

// BMP rows take a multiple of four bytes, so a row of 5 bytes needs 3 more.
uint32_t Padded(uint32_t row_bytes) { return row_bytes + RowPadBytes(row_bytes); }

// The two palette counts are separate because they do different jobs: palette_entries moves the
// start of the pixels, while clr_used is just what the header states. A stated 0 means the full
// palette for the depth, 256 at 8 bits.
struct Header {
    int width = 0, height = 0;
    uint16_t bits = 8;
    uint16_t compression = BI_RGB;
    uint32_t palette_entries = 0;  // written after the headers
    uint32_t clr_used = 0;
    uint32_t image_bytes = 0;
};

// Copies the struct's bytes as they lie in memory, so a record must have the file's exact layout,
// without gaps, and the machine must be little-endian as BMP is.
template <class Record>
void PutRecord(std::vector<uint8_t>* out, const Record& record) {
    const size_t at = out->size();
    out->resize(at + sizeof record);
    std::memcpy(out->data() + at, &record, sizeof record);
}

std::vector<uint8_t> Headers(const Header& h) {
    const uint32_t pixel_offset = kHeadersEnd + uint32_t{kPaletteEntryBytes} * h.palette_entries;
    std::vector<uint8_t> out;
    out.reserve(pixel_offset + h.image_bytes);
    PutRecord(&out, BITMAPFILEHEADER{.bfType = kBmpSignature, .bfSize = pixel_offset + h.image_bytes,
                                     .bfReserved1 = 0, .bfReserved2 = 0, .bfOffBits = pixel_offset});
    PutRecord(&out, BITMAPINFOHEADER{.biSize = kInfoHeaderBytes, .biWidth = h.width,
                                     .biHeight = h.height,  // positive: bottom row first
                                     .biPlanes = 1, .biBitCount = h.bits, .biCompression = h.compression,
                                     .biSizeImage = h.image_bytes, .biXPelsPerMeter = kPixelsPerMetre,
                                     .biYPelsPerMeter = kPixelsPerMetre, .biClrUsed = h.clr_used,
                                     .biClrImportant = 0});
    return out;
}

void PutPalette(std::vector<uint8_t>* out, const Indexed& picture, size_t entries) {
    for (size_t i = 0; i < entries; ++i) {
        // Entries beyond the picture's palette are written as black, so the table has the promised
        // length and the pixels start at bfOffBits.
        const std::array<uint8_t, 3> c = i < picture.palette.size() ? picture.palette[i] : std::array<uint8_t, 3>{};
        // BMP stores blue, green, red and a reserved zero.
        out->push_back(c[2]);
        out->push_back(c[1]);
        out->push_back(c[0]);
        out->push_back(0);
    }
}

void PutRows(std::vector<uint8_t>* out, const Indexed& picture) {
    const uint32_t pad = Padded(uint32_t(picture.width)) - uint32_t(picture.width);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
        out->insert(out->end(), row, row + picture.width);
        out->insert(out->end(), pad, 0);
    }
}

std::vector<uint8_t> EightBit(const Indexed& picture, uint16_t compression, const std::vector<uint8_t>& data) {
    const auto entries = static_cast<uint32_t>(picture.palette.size());
    std::vector<uint8_t> out = Headers({.width = picture.width, .height = picture.height, .compression = compression,
                                        .palette_entries = entries, .clr_used = entries,
                                        .image_bytes = static_cast<uint32_t>(data.size())});
    PutPalette(&out, picture, entries);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

// The headers state the fixed size but PutRows follows the picture's own, so the picture must have
// exactly kFixedWidth by kFixedHeight pixels.
std::vector<uint8_t> FixedLayoutFile(const Indexed& picture) {
    std::vector<uint8_t> out = Headers({.width = kFixedWidth, .height = kFixedHeight, .palette_entries = kFixedPaletteEntries,
                                        .image_bytes = static_cast<uint32_t>(kFixedPixels)});
    PutPalette(&out, picture, kFixedPaletteEntries);
    PutRows(&out, picture);
    return out;
}

std::vector<uint8_t> EightBitFile(const Indexed& picture) {
    std::vector<uint8_t> rows;
    PutRows(&rows, picture);
    return EightBit(picture, BI_RGB, rows);
}

std::vector<uint8_t> Rle8File(const Indexed& picture) {
    return EightBit(picture, BI_RLE8, Rle8Stream(picture));
}

std::vector<uint8_t> Rle8Stream(const Indexed& picture) {
    constexpr int kLongestRun = 255;
    constexpr int kShortestEncoded = 3;  // shorter runs join an absolute run
    constexpr int kShortestAbsolute = 3;  // 00 01 and 00 02 are escapes
    std::vector<uint8_t> out;
    const int w = picture.width;
    // Length of the run of equal pixels at x, from 1 to 255, the most a count byte holds. It stops
    // at the row's end, and x must lie within the row.
    auto run_at = [w](const uint8_t* row, int x) {
        int n = 1;
        while (x + n < w && n < kLongestRun && row[x + n] == row[x]) ++n;
        return n;
    };
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w;) {
            const int run = run_at(row, x);
            // An encoded run is a count and a value: five pixels of 9 become 05 09.
            if (run >= kShortestEncoded) {
                out.push_back(static_cast<uint8_t>(run));
                out.push_back(row[x]);
                x += run;
                continue;
            }
            // Pixels up to the next long run, or as many as an absolute run holds.
            int end = x;
            // In the row 1 2 3 4 4 5 5 5 the end moves over 1, 2, 3 and the pair of 4s, then stops
            // at the three 5s. That gives 00 05 01 02 03 04 04 00, followed by 03 05.
            while (end < w && end - x < kLongestRun) {
                const int next = run_at(row, end);
                if (next >= kShortestEncoded) break;
                // A pair that starts at the 255th pixel is cut in two, since taking it whole would
                // make 256.
                end = std::min(end + next, x + kLongestRun);
            }
            const int length = end - x;
            if (length >= kShortestAbsolute) {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(length));
                out.insert(out.end(), row + x, row + end);
                // Absolute runs are padded to an even number of bytes; the length byte does not
                // count the padding.
                if (length % 2 != 0) out.push_back(0);
            } else {
                // One or two pixels are too few for an absolute run, so they go out as encoded
                // runs: 7 7 becomes 02 07, and 7 8 becomes 01 07 01 08.
                for (int i = x; i < end;) {
                    const int n = std::min(run_at(row, i), end - i);
                    out.push_back(static_cast<uint8_t>(n));
                    out.push_back(row[i]);
                    i += n;
                }
            }
            x = end;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);  // end of bitmap after the top row, else end of line
    }
    // With no rows the loop writes nothing, so the end of the bitmap is marked here.
    if (picture.height == 0) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

std::vector<uint8_t> TwentyFourBitFile(const Picture& picture) {
    const uint32_t row_bytes = Padded(uint32_t(picture.width) * 3);
    std::vector<uint8_t> out = Headers({.width = picture.width, .height = picture.height, .bits = 24,
                                        .image_bytes = row_bytes * uint32_t(picture.height)});
    // Three pixels make 9 bytes, padded to 12, so pad is 3. The padding exists in the file alone:
    // the source rows are read at width x 3 bytes apart.
    const uint32_t pad = row_bytes - uint32_t(picture.width) * 3;
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* p = picture.rgb.data() + size_t(y) * size_t(picture.width) * 3;
        for (int x = 0; x < picture.width; ++x, p += 3) {
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        out.insert(out.end(), pad, 0);
    }
    return out;
}

}  // namespace picture_import
