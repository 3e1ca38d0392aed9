// The CPU's 64 KB window at A000h as the adapter publishes it for the fast
// path of Poke, and the layout of video memory that the window's arithmetic
// follows. pc.h includes this and nothing else of the adapter.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

// Video memory has a type of its own, so that the compiler knows a pixel store
// cannot change the adapter's or a program's other state.
enum class VideoByte : uint8_t {};

// A000h-AFFFh.
constexpr uint32_t kWindowBytes = 0x10000;

// The four planes are kept interleaved: plane p at plane address a is byte
// 4 * a + p, so one character clock's four plane bytes lie side by side.
constexpr uint32_t kPlaneCount = 4;
constexpr uint32_t PlaneByteIndex(uint32_t plane, uint32_t address) { return kPlaneCount * address + plane; }

// Chain-4: CPU offset o goes to plane o & 3 at plane address o & ~3, that is
// to byte 4 * (o & ~3) + (o & 3) = o + 3 * (o & ~3).
constexpr uint32_t kChain4PlaneBits = kPlaneCount - 1;
constexpr uint32_t kChain4AddressBits = (kWindowBytes - 1) & ~kChain4PlaneBits;  // offsets are below 64 KB
constexpr uint32_t kChain4Stride = kPlaneCount - 1;
constexpr uint32_t WindowByteIndex(uint32_t offset, uint32_t chain4_stride) {
    return offset + chain4_stride * (offset & kChain4AddressBits);
}
static_assert(WindowByteIndex(0x1235, kChain4Stride) ==
              PlaneByteIndex(0x1235 & kChain4PlaneBits, 0x1235 & kChain4AddressBits));

// The window's base while the fast path applies; null when every write must
// take the slow path (planar writes, a window that is not decoded).
//
// A live display clears base from its own thread to send the next store down
// the slow path, where the frame it asked for is handed over; so base is an
// atomic, read relaxed: a plain load on the machines this runs on.
class WindowBase {
public:
    WindowBase(VideoByte* base = nullptr) : base_(base) {}
    WindowBase(const WindowBase& other) : base_(other.base_.load(std::memory_order_relaxed)) {}
    WindowBase& operator=(const WindowBase& other) {
        base_.store(other.base_.load(std::memory_order_relaxed));
        return *this;
    }
    operator VideoByte*() const { return base_.load(std::memory_order_relaxed); }
    void Clear() { base_.store(nullptr); }

private:
    std::atomic<VideoByte*> base_;
};

// Byte o of the window is base[Offset(o)].
struct CpuWindow {
    WindowBase base;
    // kChain4AddressBits for chain-4, 0 for the linear modes: a mask rather
    // than a stride, so that a pixel pays an and and two adds, no multiply.
    uint32_t chain4_bits = 0;

    // Where window offset o (below 64 KB) lies from base.
    uint32_t Offset(uint32_t o) const { return o + kChain4Stride * (o & chain4_bits); }
};

// The window of the current machine's adapter, kept apart from the adapter so
// that a pixel store reads two words and stores one byte.
extern CpuWindow g_cpu_window;

// A store the fast path does not take, to the current machine's adapter.
void SlowWindowWrite(uint16_t offset, uint8_t value);

}  // namespace pc
