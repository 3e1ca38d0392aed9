/*
 * Takes a snapshot of a machine's video state and writes it out as JSON. ReadMachineState gathers
 * the mode, registers, DAC and counters from a const machine, and MachineStateJson works from that
 * snapshot alone. JsonObject ties its braces to C++ scopes, and the field-list macros drive the
 * mode and register objects. PlanesInDisplayOrder stands apart: it reads the adapter directly and
 * sorts the displayed bytes by plane.
 */
#include "platform/state.h"

#include <concepts>
#include <cstdio>

#include "platform/machine.h"

namespace pc {
namespace {

// The scanout kind alone is too coarse: chain-4 tells mode 13h from unchained modes, and the
// chipset flag tells chipset modes from banked ones. The three direct kinds fold into one, their
// depth left to BitsPerPixel.
ModeKind KindOf(const Adapter& adapter) {
    switch (adapter.Kind()) {
        case ScanoutKind::Text: return ModeKind::Text;
        case ScanoutKind::Vga256: return adapter.Sequencer().Chain4() ? ModeKind::Mode13h : ModeKind::Unchained;
        case ScanoutKind::Packed8: return adapter.InChipsetMode() ? ModeKind::Chipset : ModeKind::Banked;
        case ScanoutKind::Direct15:
        case ScanoutKind::Direct24:
        case ScanoutKind::Direct32: return ModeKind::Direct;
    }
    return ModeKind::Text;
}

// Bits of colour, not of storage: Direct15 gives 15 though its pixels take two bytes, so dividing
// by 8 does not give a pixel's size.
int BitsPerPixel(ScanoutKind kind) {
    switch (kind) {
        case ScanoutKind::Text: return 0;
        case ScanoutKind::Vga256:
        case ScanoutKind::Packed8: return 8;
        case ScanoutKind::Direct15: return 15;
        case ScanoutKind::Direct24: return 24;
        case ScanoutKind::Direct32: return 32;
    }
    return 0;
}

// CPU offsets one CRTC counter step moves on: mode 13h's double words are four.
uint32_t BytesPerCounterStep(CrtcAddressing::Unit unit) {
    switch (unit) {
        case CrtcAddressing::Unit::Byte: return 1;
        case CrtcAddressing::Unit::Word: return 2;
        case CrtcAddressing::Unit::DoubleWord: return 4;
    }
    return 1;
}

// Three cases fill the record: VGA 256-colour, extended graphics and text. A field that a case
// does not set keeps its ModeState default, such as bank in the VGA case.
ModeState ReadMode(const Machine& machine) {
    const Adapter& adapter = machine.adapter();
    const VgaCrtc& crtc = adapter.Crtc();
    ModeState mode;
    mode.bios_mode = machine.BiosData(kBiosVideoModeOffset);
    mode.vbe_mode = machine.CurrentVbeMode();
    mode.kind = KindOf(adapter);
    mode.bits_per_pixel = BitsPerPixel(adapter.Kind());
    mode.window_bytes = kWindowBytes;
    mode.adapter = adapter.Profile().name;
    if (adapter.Kind() == ScanoutKind::Vga256) {
        mode.scan_lines_per_row = crtc.ScanLinesPerRow();
        const uint32_t step = BytesPerCounterStep(crtc.Addressing().unit);
        mode.width = crtc.CharClocksShown() * static_cast<int>(kPlaneCount);
        mode.height = crtc.ScanLinesShown() / crtc.ScanLinesPerRow();
        // The pitch counts CPU offsets: a row step of 80 is 320 bytes in double-word units but 80
        // in byte units. The display start below stays in counter steps.
        mode.pitch_bytes = crtc.RowStep() * step;
        mode.display_start = crtc.StartAddress();
        mode.granularity_bytes = kWindowBytes;
    } else if (adapter.IsGraphics()) {
        mode.width = adapter.ExtWidth();
        mode.height = adapter.ExtHeight();
        mode.pitch_bytes = adapter.ExtPitch();
        mode.granularity_bytes = mode.kind == ModeKind::Chipset ? kWindowBytes
                                                                  : adapter.Profile().granularity_kb * 1024u;
        mode.window_base_bytes = adapter.WindowBase();
        // The bank is the window base in granules: base 131072 at 64 KB is bank 2. A granularity
        // of zero reports bank 0 in place of dividing by it.
        mode.bank = mode.granularity_bytes ? mode.window_base_bytes / mode.granularity_bytes : 0;
    } else {  // text: characters, not pixels
        mode.scan_lines_per_row = crtc.ScanLinesPerRow();
        mode.width = crtc.CharClocksShown();
        mode.height = crtc.ScanLinesShown() / crtc.ScanLinesPerRow();
        mode.pitch_bytes = crtc.RowStep() * 2;  // a character and its attribute
        mode.display_start = crtc.StartAddress();
    }
    return mode;
}

RegisterState ReadRegisters(const Adapter& adapter) {
    // Designated initializers must follow the order in which RegisterState declares its fields, or
    // this does not compile.
    return {
        .seq_map_mask = adapter.Sequencer(kSeqMapMask),
        .seq_memory_mode = adapter.Sequencer(kSeqMemoryMode),
        .gc_read_map = adapter.Graphics(kGcReadMapSelect),
        .gc_mode = adapter.Graphics(kGcGraphicsMode),
        .gc_miscellaneous = adapter.Graphics(kGcMiscellaneous),
        .gc_bit_mask = adapter.Graphics(kGcBitMask),
        .crtc_offset = adapter.Crtc(kCrtcOffset),
        .crtc_max_scan_line = adapter.Crtc(kCrtcMaxScanLine),
        .crtc_start_address = static_cast<uint16_t>(adapter.Crtc().StartAddress()),
        .crtc_underline = adapter.Crtc(kCrtcUnderlineLocation),
        .crtc_mode_control = adapter.Crtc(kCrtcModeControl),
        .attr_mode_control = adapter.Attribute(kAttrModeControl),
    };
}

// "key": value pairs in order, a comma before each but the first.
class JsonObject {
public:
    // The braces come from the object's lifetime, so a nested object must be destroyed before its
    // parent writes the next key. A copy would add a second closing brace, hence the deleted
    // copies.
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    ~JsonObject() { out_ += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Writes the key and hands back the shared buffer; the caller must then append exactly one
    // value, be it text or a nested JsonObject.
    std::string& Key(const char* key) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += key;
        out_ += "\":";
        return out_;
    }
    void Number(const char* key, uint64_t value) { Key(key) += std::to_string(value); }
    // Names of our own: no character in them needs an escape.
    void Text(const char* key, const std::string& value) { Key(key).append("\"").append(value).append("\""); }

    // A field of a sub-record in its JSON form: a number in decimal, the kind by its name.
    void Field(const char* key, std::integral auto value) { Number(key, static_cast<uint64_t>(value)); }
    void Field(const char* key, ModeKind kind) { Text(key, ModeKindName(kind)); }
    void Field(const char* key, const std::string& value) { Text(key, value); }

private:
    std::string& out_;
    bool first_ = true;
};

// Applied to each entry of a field list; #name makes the C++ field name the JSON key, so renaming
// a field renames it in the output. The macro relies on parameters called object and record.
#define VGALAB_JSON_FIELD(type, name, ...) object.Field(#name, record.name);
void WriteFields(JsonObject& object, const ModeState& record) { VGALAB_MODE_STATE_FIELDS(VGALAB_JSON_FIELD) }
void WriteFields(JsonObject& object, const RegisterState& record) { VGALAB_REGISTER_STATE_FIELDS(VGALAB_JSON_FIELD) }
#undef VGALAB_JSON_FIELD

}  // namespace

const char* ModeKindName(ModeKind kind) {
    switch (kind) {
        case ModeKind::Text: return "text";
        case ModeKind::Mode13h: return "mode13h";
        case ModeKind::Unchained: return "unchained";
        case ModeKind::Banked: return "banked";
        case ModeKind::Direct: return "direct";
        case ModeKind::Chipset: return "chipset";
    }
    return "text";
}

MachineState ReadMachineState(const Machine& machine) {
    const Adapter& adapter = machine.adapter();
    MachineState state;
    state.mode = ReadMode(machine);
    state.registers = ReadRegisters(adapter);
    state.dac = adapter.Dac();
    state.dac_mask = adapter.DacMask();
    state.dac_written = adapter.DacWrittenAtRefresh();
    state.refresh_count = adapter.RefreshCount();
    state.time_us = adapter.ProgramTimeUs();
    return state;
}

std::string MachineStateJson(const MachineState& state) {
    std::string out;
    out.reserve(8192);
    {
        // The block ends top's lifetime, and so writes its closing brace, before the newline and
        // the return.
        JsonObject top(out);
        {
            top.Key("mode");
            JsonObject mode(out);
            WriteFields(mode, state.mode);
        }
        {
            top.Key("registers");
            JsonObject registers(out);
            WriteFields(registers, state.registers);
        }
        {
            top.Key("dac");
            JsonObject dac(out);
            dac.Number("mask", state.dac_mask);
            std::string& entries = dac.Key("entries");
            entries += '[';
            for (size_t i = 0; i < state.dac.size(); ++i) {
                const VgaDac::Entry& e = state.dac[i];
                // Room for a comma and three components of up to three digits: ",[255,255,255]" is
                // 14 characters, 15 with the terminator.
                char entry[16];
                std::snprintf(entry, sizeof entry, "%s[%u,%u,%u]", i ? "," : "", e[0], e[1], e[2]);
                entries += entry;
            }
            entries += ']';
            std::string& written = dac.Key("written");
            written += '[';
            bool first = true;
            // Lists the indexes whose flag is set: flags on 0 and 5 give [0,5], none gives []. The
            // index cannot decide the comma here, as the first set flag may come late.
            for (size_t i = 0; i < state.dac_written.size(); ++i) {
                if (!state.dac_written[i]) continue;
                if (!first) written += ',';
                first = false;
                written += std::to_string(i);
            }
            written += ']';
        }
        top.Number("refresh_count", state.refresh_count);
        top.Number("time_us", state.time_us);
    }
    out += '\n';
    return out;
}

// Gives one block per plane, row by row: with 80 columns and 200 rows a plane takes 16000 bytes,
// and plane 1, row 2, column 3 lands at 16000 + 160 + 3 = 16163. Kinds other than Vga256 leave the
// vector empty.
void PlanesInDisplayOrder(const Adapter& adapter, std::vector<uint8_t>& planes) {
    planes.clear();
    if (adapter.Kind() != ScanoutKind::Vga256) return;
    // The walk scanout makes (scanout.cpp), each plane's byte to its own picture.
    const VgaCrtc& crtc = adapter.Crtc();
    const size_t columns = static_cast<size_t>(crtc.CharClocksShown());
    const size_t rows = static_cast<size_t>(crtc.ScanLinesShown() / crtc.ScanLinesPerRow());
    const size_t plane_bytes = columns * rows;
    const CrtcAddressing addressing = crtc.Addressing();
    planes.resize(plane_bytes * kPlaneCount);
    for (size_t row = 0; row < rows; ++row) {
        uint32_t counter = crtc.StartAddress() + static_cast<uint32_t>(row) * crtc.RowStep();
        for (size_t cc = 0; cc < columns; ++cc, ++counter) {
            const uint32_t address = addressing.PlaneAddress(counter) & VgaMemory::kPlaneAddressBits;
            for (uint8_t p = 0; p < kPlaneCount; ++p) {
                // The raw plane byte, without the DAC mask that scanout applies.
                planes[p * plane_bytes + row * columns + cc] = adapter.PlaneByte(p, address);
            }
        }
    }
}

}  // namespace pc
