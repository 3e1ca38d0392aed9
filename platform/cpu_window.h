// The CPU's 64 KB window at A000h as the adapter publishes it for the fast
// path of Poke, and the layout of video memory that lets the window be plain
// memory. pc.h includes this and nothing else of the adapter.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

// Video memory has a type of its own, so that the compiler knows a pixel store
// cannot change the adapter's or a program's other state.
enum class VideoByte : uint8_t {};

// A000h-AFFFh.
constexpr uint32_t kWindowBytes = 0x10000;

// The four planes: plane p at plane address a is byte
// 64 KB * (a & 3) + (a & ~3) + p. So one address's four plane bytes lie side
// by side (a planar write is one store, a character clock one read), and
// chain-4, which puts CPU offset o in plane o & 3 at plane address o & ~3, a
// multiple of 4, puts it at byte o: mode 13h's window is plain memory.
constexpr uint32_t kPlaneCount = 4;
constexpr uint32_t kChain4PlaneBits = kPlaneCount - 1;
constexpr uint32_t kChain4AddressBits = (kWindowBytes - 1) & ~kChain4PlaneBits;
// address is a plane address, below 64 KB; bits above are ignored.
constexpr uint32_t PlaneByteIndex(uint32_t plane, uint32_t address) {
    return ((address & kChain4PlaneBits) << 16) + (address & kChain4AddressBits) + plane;
}
static_assert(PlaneByteIndex(0x1235 & kChain4PlaneBits, 0x1235 & kChain4AddressBits) == 0x1235);
static_assert(PlaneByteIndex(3, 0xFFFF) == 4 * kWindowBytes - 1);

// The window's base while the fast path applies; null when every write must
// take the slow path (planar writes, a window that is not decoded).
//
// A live display clears base from its own thread to send the next store down
// the slow path, where the refresh it asked for is handed over; so base is an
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

// Byte o of the window is base[o], in every mapping that has a fast path.
struct CpuWindow {
    WindowBase base;
};

// The window of the current machine's adapter, kept apart from the adapter so
// that a pixel store reads one word and stores one byte.
extern CpuWindow g_cpu_window;

// A store the fast path does not take, to the current machine's adapter.
void SlowWindowWrite(uint16_t offset, uint8_t value);

}  // namespace pc
