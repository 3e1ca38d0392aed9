#include "platform/devices/adapter.h"

#include <utility>

#include "platform/devices/monitor.h"
#include "platform/host/settings.h"

namespace pc {

CpuWindow g_cpu_window;
Adapter* g_current_adapter = nullptr;

namespace {

const AdapterProfile kProfiles[] = {
    {.name = kDefaultAdapterProfile},
    {.name = "svga-gran16", .granularity_kb = 16},
    {.name = "svga-gran4", .granularity_kb = 4},
    {.name = "svga-32bpp", .direct24_as_32bpp = true},
    {.name = "vga", .has_vbe = false, .has_chipset_mode = false},
    {.name = "ega", .has_vbe = false, .has_mode13h = false, .has_chipset_mode = false},
};

// Register sets a VGA BIOS loads, each unit's from register 00h on.
struct VgaRegisterSet {
    uint8_t misc;
    uint8_t seq[kSeqMemoryMode + 1];
    uint8_t crtc[kCrtcLineCompare + 1];
    uint8_t gc[kGcBitMask + 1];
    uint8_t attr_mode;
};

constexpr VgaRegisterSet kMode03 = {
    .misc = 0x67,
    .seq = {0x03, 0x00, 0x03, 0x00, 0x02},
    .crtc = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
             0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    .gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    .attr_mode = 0x0C,
};

constexpr VgaRegisterSet kMode13 = {
    .misc = 0x63,
    .seq = {0x03, 0x01, 0x0F, 0x00, 0x0E},
    .crtc = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    .gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    .attr_mode = 0x41,
};

// Mode 03h: 80 x 25 cells of blank, light grey on black.
constexpr uint32_t kTextCells = 80 * 25;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kLightGreyOnBlack = 0x07;

}  // namespace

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

Adapter::Adapter(AdapterProfile profile) : profile_(std::move(profile)) {
    // The machine starts as the BIOS leaves it after power-on: text mode 3.
    ProgramVgaMode(0x03, false);
}

void Adapter::ProgramVgaMode(uint8_t mode, bool keep_memory) {
    // Every mode set comes here first: the refreshes so far are counted at the rate of the mode left.
    mode_start_us_ = ProgramTimeUs();
    refreshes_before_mode_ = RefreshesBy(mode_start_us_);
    const VgaRegisterSet& set = (mode == 0x13) ? kMode13 : kMode03;
    misc_output_ = set.misc;
    seq_.Load(set.seq);
    crtc_.Load(set.crtc);
    gc_.Load(set.gc);
    attr_.regs[kAttrModeControl] = set.attr_mode;
    // The extended geometry stays as it was: nothing reads it in a VGA mode.
    ext_.enabled = false;
    ext_.window_base_bytes = 0;
    ext_.chipset_bank = 0;
    ext_.chipset_mode = false;
    if (mode == 0x13) {
        kind_ = ScanoutKind::Vga256;
        dac_.Load(kPalette256, kDacEntries);
        if (!keep_memory) memory_.Clear();
    } else {
        kind_ = ScanoutKind::Text;
        dac_.Load(kPaletteText, kTextPaletteEntries);
        if (!keep_memory) {
            memory_.Clear();
            memory_.FillText(kTextCells, kBlank, kLightGreyOnBlack);
        }
    }
    UpdateMapping();
}

void Adapter::ProgramExtendedMode(ScanoutKind kind, uint16_t width, uint16_t height,
                                  uint16_t pitch_bytes, bool keep_memory) {
    // The extended modes start from the VGA 256-colour register set, as SVGA BIOSes do.
    ProgramVgaMode(0x13, true);
    if (!keep_memory) memory_.Clear();
    kind_ = kind;
    ext_.enabled = true;
    ext_.width = width;
    ext_.height = height;
    ext_.pitch_bytes = pitch_bytes;
    UpdateMapping();
}

void Adapter::ProgramChipsetMode(bool keep_memory) {
    ProgramExtendedMode(ScanoutKind::Packed8, kChipsetModeWidth, kChipsetModeHeight, kChipsetModeWidth,
                        keep_memory);
    ext_.chipset_mode = true;
}

bool Adapter::SetWindowBase(uint32_t base_bytes) {
    if (base_bytes > kMemoryBytes - kWindowBytes) return false;
    ext_.window_base_bytes = base_bytes;
    UpdateMapping();
    return true;
}

CpuMapping Adapter::Mapping() const {
    if (ext_.enabled) return CpuMapping::Linear;
    if (!gc_.DecodesA000()) return CpuMapping::None;
    return seq_.Chain4() ? CpuMapping::Chain4 : CpuMapping::Planar;
}

void Adapter::UpdateMapping() {
    const CpuMapping mapping = Mapping();
    mapping_ = mapping;
    if (mapping != CpuMapping::Linear) ext_.window_base_bytes = 0;  // only the extended modes move the window
    window_ = memory_.Window(mapping, ext_.window_base_bytes, seq_.MapMask());
    if (g_current_adapter == this) {
        g_cpu_window = window_;
        if (refresh_due_.load()) g_cpu_window.base.Clear();  // a request that came in meanwhile
    }
}

void Adapter::RequestRefresh() {
    refresh_due_.store(true);
    if (g_current_adapter == this) g_cpu_window.base.Clear();
}

void Adapter::TakeRefresh() {
    // The fast path back first: a request arriving after the exchange clears it again.
    if (g_current_adapter == this) g_cpu_window = window_;
    if (refresh_due_.exchange(false) && refresh_sink_) refresh_sink_->OnRefreshDue();
}

void Adapter::MakeCurrent(Adapter* adapter) {
    g_current_adapter = adapter;
    g_cpu_window = adapter ? adapter->window_ : CpuWindow{};
}

void Adapter::SlowWrite(uint16_t offset, uint8_t value) {
    // Unchained memory with no refresh asked for: the store every planar pixel makes.
    if (mapping_ == CpuMapping::Planar && !refresh_due_.load(std::memory_order_relaxed)) {
        memory_.WritePlanes(offset, value, seq_.MapMask());
        return;
    }
    SlowWriteServingRefresh(offset, value);
}

void Adapter::SlowWriteServingRefresh(uint16_t offset, uint8_t value) {
    if (VideoByte* base = window_.base) {
        // The fast path applies: only a refresh request sent this store here.
        TakeRefresh();
        base[offset] = VideoByte{value};
        return;
    }
    ServeRefresh();
    // With no fast window the mapping is planar, chain-4 with a plane closed,
    // or A000h is not decoded and the store is lost.
    if (mapping_ == CpuMapping::Planar) memory_.WritePlanes(offset, value, seq_.MapMask());
    if (mapping_ == CpuMapping::Chain4) memory_.WriteChain4(offset, value, seq_.MapMask());
}

void SlowWindowWrite(uint16_t offset, uint8_t value) { g_current_adapter->SlowWrite(offset, value); }

uint8_t Adapter::CpuRead(uint16_t offset) const {
    return memory_.Read(Mapping(), ext_.window_base_bytes, offset, gc_.ReadMap());
}

double Adapter::RefreshHz() const {
    return (ext_.enabled && ext_.height == 480) ? k525LineRefreshHz : k449LineRefreshHz;
}

uint64_t Adapter::RefreshesBy(uint64_t t_us) const {
    const RetraceTiming timing(RefreshHz());
    return refreshes_before_mode_ + timing.RetracesBy(t_us) - timing.RetracesBy(mode_start_us_);
}

void Adapter::Out(uint16_t port, uint8_t value) {
    // The sequencer pair first, as an unchained pixel writes both for its map
    // mask: with no refresh due and the window left as it is, nothing else to do.
    // Under chain-4 the map mask gates the window too.
    if (!refresh_due_.load(std::memory_order_relaxed)) {
        if (port == kSeqIndexPort) {
            seq_.SelectIndex(value);
            return;
        }
        if (port == kSeqDataPort && seq_.index != kSeqMemoryMode &&
            (seq_.index != kSeqMapMask || mapping_ != CpuMapping::Chain4)) {
            seq_.Write(value);
            return;
        }
    }
    OutServingRefresh(port, value);
}

void Adapter::OutServingRefresh(uint16_t port, uint8_t value) {
    ServeRefresh();
    switch (port) {
        case kAttrPort: attr_.Write(value); break;  // index or data, as the flip-flop says
        case kMiscOutputWritePort: misc_output_ = value; break;
        case kSeqIndexPort: seq_.SelectIndex(value); break;
        case kSeqDataPort:  // the memory mode chooses the window, the map mask gates chain-4's
            seq_.Write(value);
            if (seq_.index == kSeqMemoryMode || seq_.index == kSeqMapMask) UpdateMapping();
            break;
        case kGcIndexPort: gc_.SelectIndex(value); break;
        case kGcDataPort:  // the memory map chooses the window
            gc_.Write(value);
            if (gc_.index == kGcMiscellaneous) UpdateMapping();
            break;
        case kCrtcIndexPort: crtc_.SelectIndex(value); break;
        case kCrtcDataPort: crtc_.Write(value); break;  // 00h-07h may be protected
        case kDacPixelMaskPort: dac_.pixel_mask = value; break;
        case kDacReadIndexPort: dac_.SetReadIndex(value); break;
        case kDacWriteIndexPort: dac_.SetWriteIndex(value); break;
        case kDacDataPort: dac_.WriteData(value); break;
        case kChipsetBankPort:
            if (!profile_.has_chipset_mode) break;  // no such port on this adapter
            ext_.chipset_bank = value;
            // 16 banks of 64 KB make the 1 MiB; the higher bits have no memory behind them.
            if (ext_.chipset_mode) SetWindowBase((value % (kMemoryBytes / kWindowBytes)) * kWindowBytes);
            break;
        default: break;  // an unknown port takes the write and does nothing
    }
}

uint8_t Adapter::In(uint16_t port) {
    ServeRefresh();
    switch (port) {
        case kAttrPort: return attr_.index;
        case kAttrDataReadPort: return attr_.Data();
        case kSeqIndexPort: return seq_.index;
        case kSeqDataPort: return seq_.Data();
        case kMiscOutputReadPort: return misc_output_;
        case kGcIndexPort: return gc_.index;
        case kGcDataPort: return gc_.Data();
        case kCrtcIndexPort: return crtc_.index;
        case kCrtcDataPort: return crtc_.Data();
        case kDacPixelMaskPort: return dac_.pixel_mask;
        case kDacReadIndexPort: return dac_.State();
        case kDacWriteIndexPort: return dac_.write_index;
        case kDacDataPort: return dac_.ReadData();
        case kInputStatusPort:  // the read also sends the attribute flip-flop back to index
            attr_.ResetFlipFlop();
            status_poll_us_ = clock_->OnStatusPoll();
            return input_status_.Poll(status_poll_us_, RefreshHz());
        case kChipsetBankPort: return profile_.has_chipset_mode ? ext_.chipset_bank : 0xFF;
        default: return 0xFF;  // nothing answers
    }
}

}  // namespace pc
