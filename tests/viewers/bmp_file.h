// Hand-made BMP files for the viewer tests, laid out byte by byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vgalab_test {

struct BmpFile {
    uint8_t signature[2] = {'B', 'M'};
    int32_t width = 0, height = 0;
    uint16_t bit_count = 8;
    uint32_t compression = 0;
    uint32_t clr_used = 0;
    uint32_t off_bits = 0;                // 0: straight after the palette
    std::vector<uint8_t> palette;         // stored entries: blue, green, red, reserved
    std::vector<uint8_t> pixels;          // pixel data as stored
    std::vector<uint8_t> between;         // bytes between the palette and off_bits

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        auto u16 = [&](uint32_t v) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        const uint32_t data = off_bits != 0 ? off_bits
                                            : static_cast<uint32_t>(54 + palette.size() + between.size());
        out.push_back(signature[0]);
        out.push_back(signature[1]);
        u32(static_cast<uint32_t>(data + pixels.size()));
        u32(0);
        u32(data);
        u32(40);
        u32(static_cast<uint32_t>(width));
        u32(static_cast<uint32_t>(height));
        u16(1);
        u16(bit_count);
        u32(compression);
        u32(static_cast<uint32_t>(pixels.size()));
        u32(2835);
        u32(2835);
        u32(clr_used);
        u32(0);
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), between.begin(), between.end());
        out.resize(std::max<size_t>(out.size(), data), 0);
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// count entries, entry k stored as blue k, green 255 - k, red 4k + 1 (mod 256).
inline std::vector<uint8_t> PatternPalette(int count) {
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        bytes.push_back(static_cast<uint8_t>(k));
        bytes.push_back(static_cast<uint8_t>(255 - k));
        bytes.push_back(static_cast<uint8_t>(4 * k + 1));
        bytes.push_back(0);
    }
    return bytes;
}

}  // namespace vgalab_test
