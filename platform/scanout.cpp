/*
 * Turns the adapter's memory into the picture the monitor would show. Scanout picks a reader by
 * the adapter's scanout kind; the reader sets the size, the indexed flag and the pixels, and for
 * an indexed picture Scanout then adds the palette. Text mode yields false and leaves the caller's
 * picture as it was. PictureToRgb flattens an indexed or direct picture to three bytes a pixel.
 */
#include "platform/scanout.h"

namespace pc {
namespace {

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
    // resize may keep bytes from a picture used before; the loops below overwrite every one.
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
    const uint8_t mask = a.DacMask();
    const uint8_t* mem = a.Memory();
    uint8_t* out = pic.pixels.data();
    for (int row = 0; row < pic.height; ++row) {
        uint32_t counter = start + static_cast<uint32_t>(row) * row_step;
        for (int cc = 0; cc < char_clocks; ++cc, ++counter) {
            const uint32_t address = addressing.PlaneAddress(counter) & VgaMemory::kPlaneAddressBits;
            // The bytes the four planes hold at one address lie side by side in memory, so one
            // index serves them all.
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
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
    const uint8_t mask = a.DacMask();
    for (int y = 0; y < pic.height; ++y) {
        const uint32_t row = static_cast<uint32_t>(y) * a.ExtPitch();
        for (int x = 0; x < pic.width; ++x) {
            // The AND works as a modulo while kMemoryBytes is a power of two: a row running past
            // the end goes on at the start of memory.
            pic.pixels[static_cast<size_t>(y) * pic.width + x] =
                a.Memory()[(row + x) & (Adapter::kMemoryBytes - 1)] & mask;
        }
    }
}

void ScanoutDirect(const Adapter& a, Picture& pic, int bytes_per_pixel) {
    pic.width = a.ExtWidth();
    pic.height = a.ExtHeight();
    pic.indexed = false;
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height * 3);
    const uint8_t* mem = a.Memory();
    constexpr uint32_t kWrap = Adapter::kMemoryBytes - 1;
    uint8_t* out = pic.pixels.data();
    for (int y = 0; y < pic.height; ++y) {
        const uint32_t row = static_cast<uint32_t>(y) * a.ExtPitch();
        for (int x = 0; x < pic.width; ++x) {
            const uint32_t at = row + static_cast<uint32_t>(x) * bytes_per_pixel;
            if (bytes_per_pixel == 2) {
                // Low byte first, each byte wrapped on its own, so a pixel may straddle the end of
                // memory.
                const uint16_t w = static_cast<uint16_t>(mem[at & kWrap] | (mem[(at + 1) & kWrap] << 8));
                // 5:5:5, each component widened by repeating its top bits.
                const auto widen = [](unsigned v5) { return static_cast<uint8_t>((v5 << 3) | (v5 >> 2)); };
                // Red is the top component: 31 widens to 248 | 7 = 255 and 16 to 128 | 4 = 132, so
                // full scale is reached.
                out[0] = widen((w >> 10) & 31);
                out[1] = widen((w >> 5) & 31);
                out[2] = widen(w & 31);
            } else {
                // Memory holds blue, green, red; at four bytes a pixel the fourth byte is skipped.
                out[0] = mem[(at + 2) & kWrap];
                out[1] = mem[(at + 1) & kWrap];
                out[2] = mem[at & kWrap];
            }
            out += 3;
        }
    }
}

}  // namespace

bool Scanout(const Adapter& adapter, Picture& picture) {
    switch (adapter.Kind()) {
        case ScanoutKind::Text: return false;
        case ScanoutKind::Vga256: ScanoutVga256(adapter, picture); break;
        case ScanoutKind::Packed8: ScanoutPacked8(adapter, picture); break;
        case ScanoutKind::Direct15: ScanoutDirect(adapter, picture, 2); break;
        case ScanoutKind::Direct24: ScanoutDirect(adapter, picture, 3); break;
        case ScanoutKind::Direct32: ScanoutDirect(adapter, picture, 4); break;
    }
    // The reader has set the flag by now. A direct picture keeps its old palette bytes, which
    // PictureToRgb does not read.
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
    uint8_t* out = rgb.data();
    // A pixel is a byte and the palette has 256 entries, so no index falls outside it.
    for (size_t i = 0; i < count; ++i, out += 3) {
        const uint8_t* c = picture.palette[picture.pixels[i]];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
    }
}

}  // namespace pc
