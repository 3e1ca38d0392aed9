// One record of what the machine is doing, for whoever looks inside a run:
// the mode in force however it was set, the registers that make it, the DAC,
// and the run's clock. Each shot writes it beside its picture as JSON
// (NNN.json beside NNN.png); the page's inspector reads the same JSON.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hardware.h"
#include "platform/devices/vga_dac.h"

namespace pc {

class Adapter;
class Machine;

// How the picture is made, in the words of the programs' own groups.
enum class ModeKind : uint8_t {
    Text,
    Mode13h,    // VGA 256 colours, chain-4
    Unchained,  // VGA 256 colours, chain-4 off: four planes behind the map mask
    Banked,     // a VBE 256-colour mode, a 64 KB window moved over linear memory
    Direct,     // a VBE direct-colour mode, banked the same way
    Chipset,    // the chipset's own mode 5Dh, its bank at port 3D8h
};
const char* ModeKindName(ModeKind kind);  // "text", "mode13h", ...

// A sub-record's fields as FIELD(type, name[, initial]), in the order its JSON
// object lists them: the member's name is its JSON key too. With no initial
// value a field starts at 0.
#define VGALAB_MODE_STATE_FIELDS(FIELD)                                                             \
    FIELD(uint8_t, bios_mode)              /* BIOS data area 49h */                                 \
    FIELD(uint16_t, vbe_mode)              /* 0 in the BIOS modes */                                \
    FIELD(ModeKind, kind, ModeKind::Text)                                                           \
    FIELD(int, width)                                                                               \
    FIELD(int, height)                                                                              \
    FIELD(int, bits_per_pixel)                                                                      \
    FIELD(uint32_t, pitch_bytes)           /* from one line to the next, as the CPU addresses it */ \
    FIELD(uint32_t, window_bytes)                                                                   \
    FIELD(uint32_t, granularity_bytes)                                                              \
    FIELD(uint32_t, window_base_bytes)     /* where window A lies in video memory */                \
    FIELD(uint32_t, bank)                  /* window_base_bytes in granularity steps */             \
    FIELD(uint32_t, display_start)         /* the CRTC's start address; 0 in the extended modes */  \
    FIELD(int, scan_lines_per_row, 1)      /* the VGA modes': 2, each line of memory shown twice */ \
    FIELD(std::string, adapter)            /* the profile's name */

#define VGALAB_REGISTER_STATE_FIELDS(FIELD) \
    FIELD(uint8_t, seq_map_mask)            \
    FIELD(uint8_t, seq_memory_mode)         \
    FIELD(uint8_t, gc_read_map)             \
    FIELD(uint8_t, gc_mode)                 \
    FIELD(uint8_t, gc_miscellaneous)        \
    FIELD(uint8_t, gc_bit_mask)             \
    FIELD(uint8_t, crtc_offset)             \
    FIELD(uint8_t, crtc_max_scan_line)      \
    FIELD(uint16_t, crtc_start_address)     \
    FIELD(uint8_t, crtc_underline)          \
    FIELD(uint8_t, crtc_mode_control)       \
    FIELD(uint8_t, attr_mode_control)

#define VGALAB_STATE_MEMBER(type, name, ...) type name{__VA_ARGS__};
struct ModeState {
    VGALAB_MODE_STATE_FIELDS(VGALAB_STATE_MEMBER)
};

struct RegisterState {
    VGALAB_REGISTER_STATE_FIELDS(VGALAB_STATE_MEMBER)
};
#undef VGALAB_STATE_MEMBER

struct MachineState {
    ModeState mode;
    RegisterState registers;
    std::array<VgaDac::Entry, kDacEntries> dac{};  // 6-bit red, green, blue
    uint8_t dac_mask = 0xFF;
    std::bitset<kDacEntries> dac_written;  // written between the last two refreshes
    // The program's clock (Adapter::ProgramTimeUs) and the retraces begun by it.
    uint64_t refresh_count = 0;
    uint64_t time_us = 0;
};

MachineState ReadMachineState(const Machine& machine);
// The record as one JSON object, keys in a fixed order, the clock's last
// ("refresh_count", "time_us"): the rest changes only as the program acts.
std::string MachineStateJson(const MachineState& state);

// The four planes of an unchained or 13h mode as the CRTC shows them: plane p
// holds the bytes of the screen's pixels x = 4 * i + p, row by row, WIDTH / 4
// a row; empty in any other mode.
void PlanesInDisplayOrder(const Adapter& adapter, std::vector<uint8_t>& planes);

}  // namespace pc
