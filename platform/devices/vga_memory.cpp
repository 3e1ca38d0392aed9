#include "platform/devices/vga_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pc {

// memset: a mode set clears all 1 MiB, and the sanitizers' checks keep a
// compiler from turning a fill loop into one.
void VgaMemory::Clear() { std::memset(bytes_.get(), 0, kBytes); }

void VgaMemory::FillText(uint32_t cells, uint8_t character, uint8_t attribute) {
    for (uint32_t cell = 0; cell < cells; ++cell) {
        bytes_[PlaneByteIndex(0, 2 * cell)] = VideoByte{character};
        bytes_[PlaneByteIndex(1, 2 * cell + 1)] = VideoByte{attribute};
    }
}

CpuWindow VgaMemory::Window(CpuMapping mapping, uint32_t window_base, uint8_t map_mask) {
    switch (mapping) {
        case CpuMapping::Linear: return {bytes_.get() + window_base};
        case CpuMapping::Chain4:
            // Plain memory only with all four planes open, as mode 13h leaves them.
            if ((map_mask & kPlaneMapMaskBits) == kPlaneMapMaskBits) return {bytes_.get()};
            break;
        case CpuMapping::Planar:
        case CpuMapping::None: break;
    }
    return {};
}

namespace {

// The four plane bytes of an address lie side by side (cpu_window.h), so a
// planar write is one masked store of four bytes: for each map mask, the
// bytes it opens, in memory order.
constexpr std::array<uint32_t, 16> PlaneByteMasks() {
    std::array<uint32_t, 16> masks{};
    for (uint32_t map_mask = 0; map_mask < 16; ++map_mask) {
        std::array<uint8_t, kPlaneCount> bytes{};
        for (uint32_t plane = 0; plane < kPlaneCount; ++plane) bytes[plane] = (map_mask >> plane) & 1 ? 0xFF : 0;
        masks[map_mask] = std::bit_cast<uint32_t>(bytes);
    }
    return masks;
}
constexpr std::array<uint32_t, 16> kPlaneByteMasks = PlaneByteMasks();

}  // namespace

void VgaMemory::WritePlanes(uint16_t address, uint8_t value, uint8_t map_mask) {
    VideoByte* cell = bytes_.get() + PlaneByteIndex(0, address);
    const uint32_t open = kPlaneByteMasks[map_mask & kPlaneMapMaskBits];
    uint32_t word;
    std::memcpy(&word, cell, sizeof word);
    word = (word & ~open) | (value * 0x01010101u & open);
    std::memcpy(cell, &word, sizeof word);
}

uint8_t VgaMemory::Read(CpuMapping mapping, uint32_t window_base, uint16_t offset, uint8_t read_map) const {
    switch (mapping) {
        case CpuMapping::Linear: return Bytes()[window_base + offset];
        case CpuMapping::Chain4: return Bytes()[offset];
        case CpuMapping::Planar: return Bytes()[PlaneByteIndex(read_map, offset)];
        case CpuMapping::None: break;
    }
    return 0xFF;  // nothing answers at A000h
}

}  // namespace pc
