/*
 * Emulates the display adapter's registers, DAC and 1 MiB of video memory. A mode set loads the
 * register arrays, and UpdateMapping derives from them window_, the rule that turns a CPU offset
 * into a memory byte. The current adapter's window_ is copied to g_cpu_window for fast pixel
 * stores; SlowWrite takes those that find its base null. That happens for planar or undecoded
 * writes, and after RequestFrame clears the base so that the program's own thread hands the frame
 * to the sink. Port accesses serve a waiting frame too.
 */
#include "platform/adapter.h"

#include <algorithm>
#include <cstring>

namespace pc {

CpuWindow g_cpu_window;
// Null until MakeCurrent is called; an adapter that is not current updates just its own window_
// and leaves g_cpu_window alone.
Adapter* g_current_adapter = nullptr;

namespace {

// Values are positional, in AdapterProfile's order: name, has_vbe, has_mode13h, granularity_kb,
// direct24_as_32bpp.
const AdapterProfile kProfiles[] = {
    {"svga", true, true, 64, false},
    {"svga-gran16", true, true, 16, false},
    {"svga-gran4", true, true, 4, false},
    {"svga-32bpp", true, true, 64, true},
    {"vga", false, true, 64, false},
    {"ega", false, false, 64, false},
};

// Register sets a VGA BIOS loads (sequencer 0-4, CRTC 0-18h, graphics 0-8).
struct VgaRegisterSet {
    uint8_t misc;
    uint8_t seq[5];
    uint8_t crtc[25];
    uint8_t gc[9];
    // Goes to attribute register 10h, the one attribute register a mode set loads.
    uint8_t attr_mode;
};

constexpr VgaRegisterSet kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    0x0C,
};

constexpr VgaRegisterSet kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    0x41,
};

}  // namespace

// Leaves *profile untouched when no name matches; the comparison is exact, case included.
bool FindAdapterProfile(const std::string& name, AdapterProfile* profile) {
    for (const auto& p : kProfiles) {
        if (p.name == name) {
            *profile = p;
            return true;
        }
    }
    return false;
}

std::string AdapterProfileNames() {
    std::string names;
    for (const auto& p : kProfiles) {
        if (!names.empty()) names += ", ";
        names += p.name;
    }
    return names;
}

Adapter::Adapter(AdapterProfile profile)
    : profile_(std::move(profile)), memory_(kMemoryBytes, VideoByte{0}) {
    // The machine starts as the BIOS leaves it after power-on: text mode 3.
    ProgramVgaMode(0x03, false);
}

void Adapter::LoadDac(const uint8_t (*palette)[3], int count) {
    // Entries past count turn black, so the 64-colour text palette leaves none of the previous
    // mode's colours in 64 to 255.
    for (auto& entry : dac_) entry = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        dac_[i] = {palette[i][0], palette[i][1], palette[i][2]};
    }
    dac_write_index_ = dac_read_index_ = dac_component_ = 0;
    dac_mask_ = 0xFF;
}

// Any mode other than 13h gets the text set. The registers are copied straight into the arrays, so
// the lock that Out applies to CRTC 0-7 cannot block a mode set.
void Adapter::ProgramVgaMode(uint8_t mode, bool keep_memory) {
    const VgaRegisterSet& set = (mode == 0x13) ? kMode13 : kMode03;
    misc_output_ = set.misc;
    seq_.fill(0);
    crtc_.fill(0);
    gc_.fill(0);
    std::memcpy(seq_.data(), set.seq, sizeof set.seq);
    std::memcpy(crtc_.data(), set.crtc, sizeof set.crtc);
    std::memcpy(gc_.data(), set.gc, sizeof set.gc);
    attr_[0x10] = set.attr_mode;
    seq_index_ = crtc_index_ = gc_index_ = 0;
    extended_ = false;
    window_base_ = 0;
    chipset_bank_ = 0;
    if (mode == 0x13) {
        kind_ = ScanoutKind::Vga256;
        LoadDac(kPalette256, 256);
        if (!keep_memory) std::fill(memory_.begin(), memory_.end(), VideoByte{0});
    } else {
        kind_ = ScanoutKind::Text;
        LoadDac(kPaletteText, 64);
        if (!keep_memory) {
            std::fill(memory_.begin(), memory_.end(), VideoByte{0});
            // 80 x 25 cells of blank, light grey on black: character in plane 0, attribute in plane 1.
            for (uint32_t cell = 0; cell < 80 * 25; ++cell) {
                // A cell takes two plane addresses, and each address four bytes: cell 1 has its
                // character at byte 8 (address 2, plane 0) and its attribute at byte 13 (address
                // 3, plane 1).
                MutableMemory()[4 * (2 * cell)] = 0x20;
                MutableMemory()[4 * (2 * cell + 1) + 1] = 0x07;
            }
        }
    }
    UpdateMapping();
}

// ProgramVgaMode clears extended_ and the window base and sets its own kind_, so the extended
// state has to be set after it. It is told to keep memory; the clearing is decided here. The
// second UpdateMapping replaces the chain-4 window with the linear one.
void Adapter::ProgramExtendedMode(ScanoutKind kind, uint16_t width, uint16_t height,
                                  uint16_t pitch_bytes, bool keep_memory) {
    // The extended modes start from the VGA 256-colour register set, as SVGA BIOSes do.
    ProgramVgaMode(0x13, true);
    if (!keep_memory) std::fill(memory_.begin(), memory_.end(), VideoByte{0});
    kind_ = kind;
    extended_ = true;
    ext_width_ = width;
    ext_height_ = height;
    ext_pitch_ = pitch_bytes;
    UpdateMapping();
}

bool Adapter::SetWindowBase(uint32_t base_bytes) {
    // The whole 64 KB window must fit: the highest base is F0000h, whose last byte is FFFFFh, the
    // end of memory.
    if (base_bytes > kMemoryBytes - 0x10000) return false;
    window_base_ = base_bytes;
    UpdateMapping();
    return true;
}

// Must run after any change to extended_, window_base_, sequencer 4 or graphics 6, or stores keep
// going by the old layout.
void Adapter::UpdateMapping() {
    const bool window_at_a000 = ((gc_[6] >> 2) & 3) <= 1;  // memory map 0 (A000h 128K) or 1 (A000h 64K)
    const bool chain4 = (seq_[4] & 0x08) != 0;
    if (extended_) {
        window_ = {memory_.data() + window_base_, 0};
    } else if (chain4 && window_at_a000) {
        window_base_ = 0;
        // Stride 3 spreads offsets over the interleaved planes: offset 5 gives 5 + 3 * 4 = 17,
        // which is plane 1 at address 4. CpuRead works out the same byte with shifts.
        window_ = {memory_.data(), 3};
    } else {
        window_base_ = 0;
        window_ = {};
    }
    if (g_current_adapter == this) {
        g_cpu_window = window_;
        if (frame_due_.load()) g_cpu_window.base.Clear();  // a request that came in meanwhile
    }
}

void Adapter::RequestFrame() {
    // The flag goes up before the base is cleared. If UpdateMapping publishes a window in between,
    // it either sees the flag and clears the base itself, or its store is followed by the clear
    // below.
    frame_due_.store(true);
    if (g_current_adapter == this) g_cpu_window.base.Clear();
}

void Adapter::TakeFrame() {
    // The fast path back first: a request arriving after the exchange clears it again.
    if (g_current_adapter == this) g_cpu_window = window_;
    // The exchange takes the request once, so several requests before this point give one frame.
    // With the two steps swapped, a request between them would have its clear overwritten, and
    // fast stores would run on past it.
    if (frame_due_.exchange(false) && frame_sink_) frame_sink_->OnFrameDue();
}

void Adapter::MakeCurrent(Adapter* adapter) {
    g_current_adapter = adapter;
    g_cpu_window = adapter ? adapter->window_ : CpuWindow{};
}

void Adapter::SlowWrite(uint16_t offset, uint8_t value) {
    if (VideoByte* base = window_.base) {
        // The fast path applies: only a frame request sent this store here.
        TakeFrame();
        base[window_.Offset(offset)] = VideoByte{value};
        return;
    }
    ServeFrame();
    if (((gc_[6] >> 2) & 3) > 1) return;  // the window is at B000h/B800h: A000h is not decoded
    // Unchained: the byte reaches the same address in every plane the map mask enables.
    const uint8_t mask = seq_[2] & 0x0F;
    // With map mask 05h, a store at offset 10 sets bytes 40 and 42, planes 0 and 2 of that
    // address.
    uint8_t* cell = MutableMemory() + 4u * offset;
    for (int plane = 0; plane < 4; ++plane) {
        if (mask & (1 << plane)) cell[plane] = value;
    }
}

// Reads serve no frame request. Unchained, one plane answers, chosen by the read map in graphics
// register 4.
uint8_t Adapter::CpuRead(uint16_t offset) const {
    const uint8_t* memory = Memory();
    if (extended_) return memory[window_base_ + offset];
    if (((gc_[6] >> 2) & 3) > 1) return 0xFF;
    if (seq_[4] & 0x08) return memory[(static_cast<uint32_t>(offset & 0xFFFC) << 2) | (offset & 3u)];
    return memory[4u * offset + (gc_[4] & 3)];
}

double Adapter::RefreshHz() const {
    return (extended_ && ext_height_ == 480) ? 59.94 : 70.09;
}

void Adapter::Out(uint16_t port, uint8_t value) {
    ServeFrame();
    switch (port) {
        case 0x3C0:
            // Attribute controller: index and data share the port, the flip-flop tells which.
            if (!attr_flipflop_) {
                // The index masks here and below match the array sizes (32, 8, 16 and 32), so no
                // written index can run past its array.
                attr_index_ = value & 0x1F;
            } else {
                attr_[attr_index_] = value;
            }
            attr_flipflop_ = !attr_flipflop_;
            break;
        case 0x3C2: misc_output_ = value; break;
        case 0x3C4: seq_index_ = value & 7; break;
        case 0x3C5:
            seq_[seq_index_] = value;
            if (seq_index_ == 4) UpdateMapping();
            break;
        case 0x3CE: gc_index_ = value & 15; break;
        case 0x3CF:
            gc_[gc_index_] = value;
            if (gc_index_ == 6) UpdateMapping();
            break;
        case 0x3D4: crtc_index_ = value & 31; break;
        case 0x3D5:
            // Registers 0-7 are locked by CRTC 11h bit 7, except the line compare bit of 07h.
            if ((crtc_[0x11] & 0x80) && crtc_index_ <= 7) {
                if (crtc_index_ == 7) crtc_[7] = static_cast<uint8_t>((crtc_[7] & ~0x10) | (value & 0x10));
                break;
            }
            crtc_[crtc_index_] = value;
            break;
        case 0x3C6: dac_mask_ = value; break;
        case 0x3C7:
            dac_read_index_ = value;
            dac_component_ = 0;
            dac_reading_ = true;
            break;
        case 0x3C8:
            dac_write_index_ = value;
            dac_component_ = 0;
            dac_reading_ = false;
            break;
        case 0x3C9:
            // Components wait in dac_pending_ until blue arrives, so dac_ never holds a
            // half-written colour. The 8-bit index wraps from 255 to 0.
            dac_pending_[dac_component_] = value & 0x3F;
            if (++dac_component_ == 3) {
                dac_[dac_write_index_] = dac_pending_;
                ++dac_write_index_;
                dac_component_ = 0;
            }
            break;
        case 0x3D8:
            chipset_bank_ = value;
            break;
        default:
            break;  // an unknown port takes the write and does nothing
    }
}

uint8_t Adapter::In(uint16_t port) {
    ServeFrame();
    switch (port) {
        case 0x3C0: return attr_index_;
        case 0x3C1: return attr_[attr_index_];
        case 0x3C4: return seq_index_;
        case 0x3C5: return seq_[seq_index_];
        case 0x3CC: return misc_output_;
        case 0x3CE: return gc_index_;
        case 0x3CF: return gc_[gc_index_];
        case 0x3D4: return crtc_index_;
        case 0x3D5: return crtc_[crtc_index_];
        case 0x3C6: return dac_mask_;
        case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
        case 0x3C8: return dac_write_index_;
        case 0x3C9: {
            // Reads share dac_component_ with writes; a write to 3C7h or 3C8h starts it again at
            // red.
            uint8_t v = dac_[dac_read_index_][dac_component_];
            if (++dac_component_ == 3) {
                ++dac_read_index_;
                dac_component_ = 0;
            }
            return v;
        }
        case 0x3DA:
            // This read makes the next 3C0h write an index. The poll also advances the clock: the
            // adapter's own gains one microsecond each time, so a loop waiting for retrace moves
            // time on by itself.
            attr_flipflop_ = false;
            return input_status_.Poll(clock_->OnStatusPoll(), RefreshHz());
        case 0x3D8: return chipset_bank_;
        default: return 0xFF;
    }
}

}  // namespace pc
