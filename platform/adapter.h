// The emulated display adapter: 1 MiB of video memory behind the 64 KB CPU
// window at A000h, the VGA sequencer, graphics controller, CRT controller and
// DAC, the input status port, and the SVGA extended (VBE) modes.
//
// Ports:
//   3C4h/3C5h  sequencer index/data (02h map mask, 04h memory mode: bit 3 chain-4)
//   3CEh/3CFh  graphics controller index/data (04h read map, 06h memory map)
//   3D4h/3D5h  CRT controller index/data (01h, 07h, 09h, 0Ch/0Dh, 12h, 13h, 14h, 17h)
//   3C6h       DAC pixel mask
//   3C7h       write: DAC read index, counter reset; read: DAC state
//   3C8h       DAC write index, counter reset (readable)
//   3C9h       DAC data: red, green, blue; the index moves on after the third access
//   3DAh       input status: bit 3 vertical retrace, bit 0 display blanking
//   3C2h/3CCh  miscellaneous output write/read
//   3D8h       bank register of the chipset mode
//
// Memory is kept as four interleaved planes: byte 4*a + p is plane p at plane
// address a. Chain-4 writes at CPU offset A go to plane A & 3 at address A & ~3,
// as on a real VGA. The extended modes see memory linearly: window offset o
// is byte window_base + o.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/retrace.h"

namespace pc {

extern const uint8_t kPalette256[256][3];
extern const uint8_t kPaletteText[64][3];

struct AdapterProfile {
    std::string name;
    bool has_vbe = true;
    bool has_mode13h = true;
    uint16_t granularity_kb = 64;
    bool direct24_as_32bpp = false;  // 10Fh reports 32 bits per pixel, 1280 bytes per line
};

// Known profiles by name; false when the name is unknown.
bool FindAdapterProfile(const std::string& name, AdapterProfile* profile);
std::string AdapterProfileNames();  // "svga, svga-gran16, ..." for messages

// How the picture is laid out in memory, chosen by the mode set.
enum class ScanoutKind : uint8_t {
    Text,        // text modes: the terminal shows the console, no picture
    Vga256,      // VGA 256-colour modes: driven by the CRTC and sequencer registers
    Packed8,     // extended 256-colour modes: linear bytes
    Direct15,    // extended 5:5:5 modes: linear words
    Direct24,    // extended 24-bit modes: blue, green, red
    Direct32,    // extended 32-bit modes: blue, green, red, unused
};

// The counter the input status port is polled against. Headless runs count
// polls; a real-time front end follows the wall clock.
class RetraceClock {
public:
    virtual ~RetraceClock() = default;
    // Microseconds since the run started, advanced by one status poll.
    virtual uint64_t OnStatusPoll() = 0;
};

class VirtualClock final : public RetraceClock {
public:
    uint64_t OnStatusPoll() override { return ++now_us_; }

private:
    uint64_t now_us_ = 0;
};

// Video memory has a type of its own, so that the compiler knows a pixel store
// cannot change the adapter's or a program's other state.
enum class VideoByte : uint8_t {};

// The CPU's view of the window at A000h while the fast path applies: byte o
// of the window is base[o + chain4_stride * (o & FFFCh)] (stride 3 under
// chain-4, where offset o lands in plane o & 3 at address o & ~3, stride 0
// for the linear extended modes). base is null when every write must take the
// slow path (planar writes, a window that is not decoded).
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

struct CpuWindow {
    WindowBase base;
    uint32_t chain4_stride = 0;

    // Where window offset o (below 64 KB) lies from base.
    uint32_t Offset(uint32_t o) const { return o + chain4_stride * (o & 0xFFFCu); }
};

// The window of the current machine's adapter, kept apart from the adapter so
// that a pixel store reads two words and stores one byte.
extern CpuWindow g_cpu_window;

// Takes the frames a live display asks for.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void OnFrameDue() = 0;
};

class Adapter;
// The adapter the program's calls act on.
extern Adapter* g_current_adapter;

class Adapter {
public:
    static constexpr uint32_t kMemoryBytes = 1u << 20;

    explicit Adapter(AdapterProfile profile);

    const AdapterProfile& Profile() const { return profile_; }

    // ---- CPU access through the window at A000h ----
    // Writes that the fast path of Poke does not take.
    void SlowWrite(uint16_t offset, uint8_t value);
    // Makes this the adapter that the program's calls act on (null: none).
    static void MakeCurrent(Adapter* adapter);
    uint8_t CpuRead(uint16_t offset) const;

    // ---- Ports ----
    void Out(uint16_t port, uint8_t value);
    uint8_t In(uint16_t port);

    // ---- What the BIOS does to the hardware ----
    // Loads a VGA mode's register set, its default DAC palette and clears memory
    // unless keep_memory. Only 03h and 13h are known.
    void ProgramVgaMode(uint8_t mode, bool keep_memory);
    // An extended mode: linear memory, the given geometry and pixel format.
    void ProgramExtendedMode(ScanoutKind kind, uint16_t width, uint16_t height,
                             uint16_t pitch_bytes, bool keep_memory);
    // Window A position in bytes; false when outside video memory.
    bool SetWindowBase(uint32_t base_bytes);
    uint32_t WindowBase() const { return window_base_; }

    // ---- State for scanout and tests ----
    ScanoutKind Kind() const { return kind_; }
    bool IsGraphics() const { return kind_ != ScanoutKind::Text; }
    const uint8_t* Memory() const { return reinterpret_cast<const uint8_t*>(memory_.data()); }
    uint8_t* MutableMemory() { return reinterpret_cast<uint8_t*>(memory_.data()); }
    // Linear byte of the extended modes / interleaved plane byte 4*a + p.
    uint8_t PlaneByte(uint8_t plane, uint32_t address) const {
        return Memory()[(4u * address + plane) & (kMemoryBytes - 1)];
    }
    const std::array<std::array<uint8_t, 3>, 256>& Dac() const { return dac_; }
    uint8_t DacMask() const { return dac_mask_; }
    uint8_t Sequencer(uint8_t index) const { return seq_[index & 7]; }
    uint8_t Crtc(uint8_t index) const { return crtc_[index & 31]; }
    uint8_t Graphics(uint8_t index) const { return gc_[index & 15]; }
    uint16_t ExtWidth() const { return ext_width_; }
    uint16_t ExtHeight() const { return ext_height_; }
    uint16_t ExtPitch() const { return ext_pitch_; }
    // Frames per second of the current mode (about 70 for 400 lines, 60 for 480).
    double RefreshHz() const;
    uint8_t ChipsetBank() const { return chipset_bank_; }

    void SetClock(RetraceClock* clock) { clock_ = clock ? clock : &own_clock_; }

    // ---- A live display ----
    // Frames go to the sink on the program's thread, at the next slow store,
    // port access or status poll after a request.
    void SetFrameSink(FrameSink* sink) { frame_sink_ = sink; }
    // From any thread.
    void RequestFrame();

private:
    void ServeFrame() {
        if (frame_due_.load(std::memory_order_relaxed)) TakeFrame();
    }
    void TakeFrame();
    void UpdateMapping();
    void LoadDac(const uint8_t (*palette)[3], int count);

    AdapterProfile profile_;
    std::vector<VideoByte> memory_;
    CpuWindow window_;
    uint32_t window_base_ = 0;

    ScanoutKind kind_ = ScanoutKind::Text;
    bool extended_ = false;
    uint16_t ext_width_ = 0, ext_height_ = 0, ext_pitch_ = 0;

    std::array<uint8_t, 8> seq_{};
    std::array<uint8_t, 32> crtc_{};
    std::array<uint8_t, 16> gc_{};
    uint8_t seq_index_ = 0, crtc_index_ = 0, gc_index_ = 0;
    uint8_t misc_output_ = 0x67;
    bool attr_flipflop_ = false;
    uint8_t attr_index_ = 0;
    std::array<uint8_t, 32> attr_{};

    std::array<std::array<uint8_t, 3>, 256> dac_{};
    uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0;
    bool dac_reading_ = false;
    std::array<uint8_t, 3> dac_pending_{};
    uint8_t dac_mask_ = 0xFF;

    uint8_t chipset_bank_ = 0;

    VirtualClock own_clock_;
    RetraceClock* clock_ = &own_clock_;
    InputStatus input_status_;

    std::atomic<bool> frame_due_{false};
    FrameSink* frame_sink_ = nullptr;
};

}  // namespace pc
