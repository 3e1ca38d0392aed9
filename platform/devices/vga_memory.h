// Video memory: 1 MiB, the four VGA planes in its first 256 KB (the layout is
// in cpu_window.h), seen linearly by the extended modes. No ports:
// the CPU reaches it through the window at A000h, in one of these ways.
//
//   mapping   a write at window offset o            a read at o
//   Linear    byte window_base + o                  the same byte
//   Chain4    plane o & 3, plane address o & ~3,    the same byte
//             when the map mask enables that plane
//   Planar    plane address o of every plane the    plane address o of the
//             map mask (sequencer 02h) enables      read map plane (graphics 04h)
//   None      dropped                               FFh
#pragma once

#include <cstdint>
#include <memory>

#include "platform/cpu_window.h"

namespace pc {

enum class CpuMapping : uint8_t {
    Linear,  // an extended mode
    Chain4,  // mode 13h
    Planar,  // chain-4 off
    None,    // the memory map (graphics 06h) is not at A000h
};

class VgaMemory {
public:
    static constexpr uint32_t kBytes = 1u << 20;
    // A VGA plane is 64 KB: scanout's plane addresses wrap there.
    static constexpr uint32_t kPlaneBytes = 1u << 16;
    static constexpr uint32_t kPlaneAddressBits = kPlaneBytes - 1;
    // The map mask's plane bits, plane 0 to plane 3.
    static constexpr uint8_t kPlaneMapMaskBits = (1u << kPlaneCount) - 1;

    // Cleared by one memset: a vector's element-wise fill costs milliseconds
    // a machine under the sanitizers' checks, which every fuzz input pays.
    VgaMemory() : bytes_(std::make_unique_for_overwrite<VideoByte[]>(kBytes)) { Clear(); }

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(bytes_.get()); }
    uint8_t* MutableBytes() { return reinterpret_cast<uint8_t*>(bytes_.get()); }
    uint8_t PlaneByte(uint8_t plane, uint32_t address) const {
        return Bytes()[PlaneByteIndex(plane, address) & (kBytes - 1)];
    }

    void Clear();
    // Text cells from plane address 0 on, odd/even: the character at the even
    // address in plane 0, the attribute at the odd one in plane 1.
    void FillText(uint32_t cells, uint8_t character, uint8_t attribute);

    // The window for the fast path: a null base when the mapping has none, or
    // when the map mask closes a plane that chain-4 writes reach.
    CpuWindow Window(CpuMapping mapping, uint32_t window_base, uint8_t map_mask);
    // The planar write: value to plane address `address` of each plane in map_mask.
    void WritePlanes(uint16_t address, uint8_t value, uint8_t map_mask);
    // The chain-4 write past the fast window: dropped when map_mask closes the plane.
    void WriteChain4(uint16_t offset, uint8_t value, uint8_t map_mask) {
        if ((map_mask >> (offset & kChain4PlaneBits)) & 1) bytes_[offset] = VideoByte{value};
    }
    uint8_t Read(CpuMapping mapping, uint32_t window_base, uint16_t offset, uint8_t read_map) const;

private:
    std::unique_ptr<VideoByte[]> bytes_;  // kBytes
};

}  // namespace pc
