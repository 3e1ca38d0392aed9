// The shape the sequencer, the graphics controller and the CRT controller
// share: an index port and a data port in front of a block of registers.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace pc {

// The index port keeps only the index bits the block decodes (the block's
// size is a power of two); the data port reads and writes the register the
// index names, and the index stays where it is.
template <size_t kCount>
struct IndexedRegisters {
    static_assert(std::has_single_bit(kCount));
    static constexpr uint8_t kIndexBits = kCount - 1;

    std::array<uint8_t, kCount> regs{};
    uint8_t index = 0;

    void SelectIndex(uint8_t value) { index = value & kIndexBits; }
    uint8_t Data() const { return regs[index]; }
    uint8_t At(uint8_t i) const { return regs[i & kIndexBits]; }

    // A BIOS mode table's values from register 0 on: the rest are zero and
    // the index is back at 0.
    template <size_t kValues>
    void Load(const uint8_t (&values)[kValues]) {
        static_assert(kValues <= kCount);
        regs.fill(0);
        std::copy(values, values + kValues, regs.begin());
        index = 0;
    }
};

}  // namespace pc
