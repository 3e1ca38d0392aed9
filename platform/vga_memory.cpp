/*
 * One byte array stands behind every way into video memory, and the mapping decides which index an
 * offset becomes. Linear adds the window base, Chain4 uses a stride, and Planar picks a plane
 * through PlaneByteIndex. Window gives a direct pointer for the first two alone, since a planar
 * write may land in several planes at once and goes through WritePlanes.
 */
#include "platform/vga_memory.h"

#include <algorithm>

namespace pc {

void VgaMemory::Clear() { std::fill(bytes_.begin(), bytes_.end(), VideoByte{0}); }

// Characters take even addresses of plane 0, attributes odd ones of plane 1: cell 3 fills 6 and 7.
void VgaMemory::FillText(uint32_t cells, uint8_t character, uint8_t attribute) {
    for (uint32_t cell = 0; cell < cells; ++cell) {
        bytes_[PlaneByteIndex(0, 2 * cell)] = VideoByte{character};
        bytes_[PlaneByteIndex(1, 2 * cell + 1)] = VideoByte{attribute};
    }
}

CpuWindow VgaMemory::Window(CpuMapping mapping, uint32_t window_base) {
    switch (mapping) {
        case CpuMapping::Linear: return {bytes_.data() + window_base, 0};
        case CpuMapping::Chain4: return {bytes_.data(), kChain4Stride};
        case CpuMapping::Planar:
        case CpuMapping::None: break;
    }
    return {};
}

void VgaMemory::WritePlanes(uint16_t address, uint8_t value, uint8_t map_mask) {
    for (uint32_t plane = 0; plane < kPlaneCount; ++plane) {
        if (map_mask & (1u << plane)) bytes_[PlaneByteIndex(plane, address)] = VideoByte{value};
    }
}

uint8_t VgaMemory::Read(CpuMapping mapping, uint32_t window_base, uint16_t offset, uint8_t read_map) const {
    switch (mapping) {
        case CpuMapping::Linear: return Bytes()[window_base + offset];
        case CpuMapping::Chain4: return Bytes()[WindowByteIndex(offset, kChain4Stride)];
        case CpuMapping::Planar: return Bytes()[PlaneByteIndex(read_map, offset)];
        case CpuMapping::None: break;
    }
    return 0xFF;  // nothing answers at A000h
}

}  // namespace pc
