/*
 * Turns the adapter's video memory into a Picture, with one routine for each memory layout, chosen
 * by the adapter's Kind(). The 256-colour routines store palette indices, and Scanout then fills
 * the palette from the DAC; the direct-colour ones store RGB and leave the palette as it was.
 * PictureToRgb takes a Picture filled this way and expands the indexed kind to RGB. The adapter is
 * only read.
 */
#include "platform/devices/scanout.h"

#include <bit>
#include <cstring>

namespace pc {
namespace {

// The size comes from the CRTC registers: 80 character clocks give 320 pixels, and 400 scan lines
// at 2 per row give 200 rows. The division drops a last row that is only partly shown.
void ScanoutVga256(const Adapter& a, Picture& pic) {
    // A character clock shows one plane address of all four planes, plane 0
    // first; each memory row is shown on ScanLinesPerRow scan lines.
    const VgaCrtc& crtc = a.Crtc();
    const int char_clocks = crtc.CharClocksShown();
    const uint32_t start = crtc.StartAddress();
    const uint32_t row_step = crtc.RowStep();
    const CrtcAddressing addressing = crtc.Addressing();

    pic.width = char_clocks * static_cast<int>(kPlaneCount);
    pic.height = crtc.ScanLinesShown() / crtc.ScanLinesPerRow();
    pic.indexed = true;
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
    const uint8_t mask = a.DacMask();
    const uint8_t* mem = a.Memory();
    uint8_t* out = pic.pixels.data();
    for (int row = 0; row < pic.height; ++row) {
        // Each row restarts from its own number, as the row step need not equal the character
        // clocks shown.
        uint32_t counter = start + static_cast<uint32_t>(row) * row_step;
        for (int cc = 0; cc < char_clocks; ++cc, ++counter) {
            // The counter may run past the end of a plane; the mask wraps it back to the plane's
            // start.
            const uint32_t address = addressing.PlaneAddress(counter) & VgaMemory::kPlaneAddressBits;
            const uint8_t* cell = mem + PlaneByteIndex(0, address);
            for (uint32_t plane = 0; plane < kPlaneCount; ++plane) out[plane] = cell[plane] & mask;
            out += kPlaneCount;
        }
    }
}

void ScanoutPacked8(const Adapter& a, Picture& pic) {
    pic.width = a.ExtWidth();
    pic.height = a.ExtHeight();
    pic.indexed = true;
    const size_t width = static_cast<size_t>(pic.width);
    pic.pixels.resize(width * static_cast<size_t>(pic.height));
    const uint8_t mask = a.DacMask();
    const uint8_t* mem = a.Memory();
    constexpr uint32_t kWrap = Adapter::kMemoryBytes - 1;
    uint8_t* out = pic.pixels.data();
    for (int y = 0; y < pic.height; ++y, out += width) {
        // The product of two 16-bit values fits 32 bits, and the mask works because memory is a
        // power of two: at a pitch of 2048, row 512 starts at byte 0 again.
        const uint32_t row = (static_cast<uint32_t>(y) * a.ExtPitch()) & kWrap;
        if (row + width <= Adapter::kMemoryBytes) {
            // The common case, a row that does not wrap: a plain loop the compiler vectorises.
            const uint8_t* in = mem + row;
            for (size_t x = 0; x < width; ++x) out[x] = in[x] & mask;
        } else {
            // A 640-pixel row starting at 1048000 reaches the end of memory after 576 pixels and
            // takes the rest from byte 0 on.
            for (size_t x = 0; x < width; ++x) out[x] = mem[(row + x) & kWrap] & mask;
        }
    }
}

// One pixel of a direct-colour mode as red, green, blue; in(k) is the pixel's byte k.
template <int kBytesPerPixel, class ByteAt>
inline void DirectPixel(ByteAt in, uint8_t* out) {
    if constexpr (kBytesPerPixel == 2) {
        const unsigned w = in(0) | (in(1) << 8);
        // 5:5:5, each component widened by repeating its top bits.
        const auto widen = [](unsigned v5) { return static_cast<uint8_t>((v5 << 3) | (v5 >> 2)); };
        // Bit 15 is ignored. Widening maps 31 to 255 and 16 to 128 | 4 = 132.
        out[0] = widen((w >> 10) & 31);
        out[1] = widen((w >> 5) & 31);
        out[2] = widen(w & 31);
    } else {
        // Memory holds blue first, so the order is reversed; the fourth byte of a 32-bit pixel is
        // never read.
        out[0] = in(2);
        out[1] = in(1);
        out[2] = in(0);
    }
}

template <int kBytesPerPixel>
void ScanoutDirect(const Adapter& a, Picture& pic) {
    pic.width = a.ExtWidth();
    pic.height = a.ExtHeight();
    pic.indexed = false;
    const uint32_t width = pic.width;
    pic.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(pic.height) * 3);
    const uint8_t* mem = a.Memory();
    constexpr uint32_t kWrap = Adapter::kMemoryBytes - 1;
    uint8_t* out = pic.pixels.data();
    for (int y = 0; y < pic.height; ++y) {
        const uint32_t row = (static_cast<uint32_t>(y) * a.ExtPitch()) & kWrap;
        if (row + width * kBytesPerPixel <= Adapter::kMemoryBytes) {
            // The common case, a row that does not wrap.
            const uint8_t* in = mem + row;
            for (uint32_t x = 0; x < width; ++x, in += kBytesPerPixel, out += 3) {
                DirectPixel<kBytesPerPixel>([in](int k) -> unsigned { return in[k]; }, out);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, out += 3) {
                const uint32_t at = row + x * kBytesPerPixel;
                // The wrap is applied to each byte, as a pixel can straddle the end: a 24-bit one
                // at byte 1048575 takes green and red from bytes 0 and 1.
                DirectPixel<kBytesPerPixel>([mem, at](int k) -> unsigned { return mem[(at + k) & kWrap]; }, out);
            }
        }
    }
}

}  // namespace

// In text mode the picture is left untouched.
bool Scanout(const Adapter& adapter, Picture& picture) {
    switch (adapter.Kind()) {
        case ScanoutKind::Text: return false;
        case ScanoutKind::Vga256: ScanoutVga256(adapter, picture); break;
        case ScanoutKind::Packed8: ScanoutPacked8(adapter, picture); break;
        case ScanoutKind::Direct15: ScanoutDirect<2>(adapter, picture); break;
        case ScanoutKind::Direct24: ScanoutDirect<3>(adapter, picture); break;
        case ScanoutKind::Direct32: ScanoutDirect<4>(adapter, picture); break;
    }
    if (picture.indexed) {
        const auto& dac = adapter.Dac();
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) picture.palette[i][c] = Dac6To8(dac[i][c]);
        }
    }
    return true;
}

void PictureToRgb(const Picture& picture, std::vector<uint8_t>& rgb) {
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    if (!picture.indexed) {
        rgb = picture.pixels;
        return;
    }
    rgb.resize(count * 3);
    if (count == 0) return;
    // Four pixels at a time as 12 bytes of table entries (little endian: red
    // lowest), made in registers, then the rest byte by byte.
    static_assert(std::endian::native == std::endian::little);
    // The top byte of each entry stays zero, so that neighbouring pixels can be ORed together.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = picture.palette[i];
        lut[i] = uint32_t{c[0]} | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16);
    }
    uint8_t* out = rgb.data();
    const uint8_t* in = picture.pixels.data();
    size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 12) {
        const uint64_t a = lut[in[i]], b = lut[in[i + 1]], c = lut[in[i + 2]], d = lut[in[i + 3]];
        // The third pixel is split: its red and green end these 8 bytes, its blue begins the next
        // 4.
        const uint64_t first8 = a | (b << 24) | (c << 48);
        const auto last4 = static_cast<uint32_t>((c >> 16) | (d << 8));
        std::memcpy(out, &first8, sizeof first8);
        std::memcpy(out + 8, &last4, sizeof last4);
    }
    // The last 0 to 3 pixels: of 10, two blocks take 8 and this loop 2.
    for (; i < count; ++i, out += 3) {
        const uint8_t* c = picture.palette[in[i]];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
    }
}

}  // namespace pc
