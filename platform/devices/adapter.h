// The emulated display adapter: 1 MiB of video memory behind the 64 KB CPU
// window at A000h, the VGA sequencer, graphics controller, CRT controller,
// attribute controller and DAC, the input status port, and the SVGA extended
// (VBE) modes. Each sub-unit has a file of its own with its ports and
// registers; the adapter owns them, dispatches the ports and keeps the window
// that Poke writes through (cpu_window.h) in step with them.
//
//   port        unit
//   3C0h/3C1h   attribute controller (vga_attribute.h)
//   3C2h/3CCh   miscellaneous output, write/read
//   3C4h/3C5h   sequencer (vga_sequencer.h)
//   3C6h-3C9h   DAC (vga_dac.h)
//   3CEh/3CFh   graphics controller (vga_graphics.h)
//   3D4h/3D5h   CRT controller (vga_crtc.h)
//   3D8h        chipset bank (vga_extended.h)
//   3DAh        input status (retrace.h)
//
// A word written to an index port sets the index from its low byte and the
// register from its high byte, as two byte writes do.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>

#include "platform/cpu_window.h"
#include "platform/devices/retrace.h"
#include "platform/devices/vga_attribute.h"
#include "platform/devices/vga_crtc.h"
#include "platform/devices/vga_dac.h"
#include "platform/devices/vga_extended.h"
#include "platform/devices/vga_graphics.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_sequencer.h"

namespace pc {

struct AdapterProfile {
    std::string name;
    bool has_vbe = true;
    bool has_mode13h = true;
    uint16_t granularity_kb = 64;
    bool direct24_as_32bpp = false;  // 10Fh reports 32 bits per pixel, 1280 bytes per line
    bool has_chipset_mode = true;    // BIOS mode 5Dh and its bank port 3D8h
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
    // The same time, read without a poll.
    virtual uint64_t NowUs() = 0;
};

class VirtualClock final : public RetraceClock {
public:
    uint64_t OnStatusPoll() override { return ++now_us_; }
    uint64_t NowUs() override { return now_us_; }

private:
    uint64_t now_us_ = 0;
};

// Takes the refreshes a live display asks for: one picture the monitor shows at a retrace.
class RefreshSink {
public:
    virtual ~RefreshSink() = default;
    virtual void OnRefreshDue() = 0;
};

class Adapter;
// The adapter the program's calls act on.
extern Adapter* g_current_adapter;

class Adapter {
public:
    static constexpr uint32_t kMemoryBytes = VgaMemory::kBytes;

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
    // The chipset's mode 5Dh: 640 x 480 x 256 linear, 640 bytes a line, the
    // window on the bank last written to 3D8h (bank 0 after the mode set).
    void ProgramChipsetMode(bool keep_memory);
    // Window A position in bytes; false when outside video memory.
    bool SetWindowBase(uint32_t base_bytes);
    uint32_t WindowBase() const { return ext_.window_base_bytes; }

    // ---- State for scanout and tests ----
    ScanoutKind Kind() const { return kind_; }
    bool IsGraphics() const { return kind_ != ScanoutKind::Text; }
    const uint8_t* Memory() const { return memory_.Bytes(); }
    uint8_t* MutableMemory() { return memory_.MutableBytes(); }
    // Plane p at plane address a (where that lies: cpu_window.h).
    uint8_t PlaneByte(uint8_t plane, uint32_t address) const { return memory_.PlaneByte(plane, address); }
    const std::array<VgaDac::Entry, kDacEntries>& Dac() const { return dac_.entries; }
    uint8_t DacMask() const { return dac_.pixel_mask; }
    uint8_t Sequencer(uint8_t index) const { return seq_.At(index); }
    uint8_t Crtc(uint8_t index) const { return crtc_.At(index); }
    uint8_t Graphics(uint8_t index) const { return gc_.At(index); }
    // The sub-units whole, for scanout and tests.
    const VgaSequencer& Sequencer() const { return seq_; }
    const VgaCrtc& Crtc() const { return crtc_; }
    const VgaGraphics& Graphics() const { return gc_; }
    uint16_t ExtWidth() const { return ext_.width; }
    uint16_t ExtHeight() const { return ext_.height; }
    uint16_t ExtPitch() const { return ext_.pitch_bytes; }
    // Refreshes per second of the current mode (about 70 for 400 lines, 60 for 480).
    double RefreshHz() const;
    uint8_t ChipsetBank() const { return ext_.chipset_bank; }
    bool InChipsetMode() const { return ext_.chipset_mode; }
    uint8_t Attribute(uint8_t index) const { return attr_.regs[index & VgaAttribute::kIndexBits]; }
    // A refresh the monitor showed (a shot, the page's picture): the DAC
    // entries written since the one before are kept for the state record
    // (state.h) and counted afresh.
    void MarkRefresh() {
        dac_written_at_refresh_ = dac_.written;
        dac_.written.reset();
    }
    const std::bitset<kDacEntries>& DacWrittenAtRefresh() const { return dac_written_at_refresh_; }

    void SetClock(RetraceClock* clock) { clock_ = clock ? clock : &own_clock_; }
    // The program's clock now, microseconds: its status polls in a headless
    // run, the wall's time as paused and slowed in a live one (clock.h).
    uint64_t ProgramTimeUs() const { return clock_->NowUs(); }
    // The clock's time at the latest status poll, microseconds.
    uint64_t StatusPollUs() const { return status_poll_us_; }
    // The retraces begun since the run started, by the program's clock: those
    // the status port has shown or would show, each mode at its own rate.
    uint64_t RefreshCount() const { return RefreshesBy(ProgramTimeUs()); }

    // ---- A live display ----
    // Refreshes go to the sink on the program's thread, at the next slow store,
    // port access or status poll after a request.
    void SetRefreshSink(RefreshSink* sink) { refresh_sink_ = sink; }
    // From any thread.
    void RequestRefresh();

private:
    void ServeRefresh() {
        if (refresh_due_.load(std::memory_order_relaxed)) TakeRefresh();
    }
    void TakeRefresh();
    // Out for every port, serving a refresh that is due first.
    [[gnu::noinline]] void OutServingRefresh(uint16_t port, uint8_t value);
    // SlowWrite when a refresh may be due or the window is not planar.
    [[gnu::noinline]] void SlowWriteServingRefresh(uint16_t offset, uint8_t value);
    // How the window reaches memory, from the registers as they are now.
    CpuMapping Mapping() const;
    // Works the window out again after a register that chooses it changed.
    void UpdateMapping();
    uint64_t RefreshesBy(uint64_t t_us) const;

    AdapterProfile profile_;
    VgaMemory memory_;
    CpuWindow window_;
    CpuMapping mapping_ = CpuMapping::None;  // Mapping() as of the last UpdateMapping

    ScanoutKind kind_ = ScanoutKind::Text;
    VgaExtended ext_;
    VgaSequencer seq_;
    VgaGraphics gc_;
    VgaCrtc crtc_;
    VgaAttribute attr_;
    VgaDac dac_;
    uint8_t misc_output_ = 0x67;  // 3C2h/3CCh, as mode 03h sets it
    std::bitset<kDacEntries> dac_written_at_refresh_;
    // The refreshes before the current mode's rate took over, and when it did.
    uint64_t refreshes_before_mode_ = 0;
    uint64_t mode_start_us_ = 0;

    VirtualClock own_clock_;
    RetraceClock* clock_ = &own_clock_;
    InputStatus input_status_;
    uint64_t status_poll_us_ = 0;

    std::atomic<bool> refresh_due_{false};
    RefreshSink* refresh_sink_ = nullptr;
};

}  // namespace pc
