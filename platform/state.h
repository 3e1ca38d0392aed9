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

struct ModeState {
    uint8_t bios_mode = 0;   // BIOS data area 49h
    uint16_t vbe_mode = 0;   // 0 in the BIOS modes
    ModeKind kind = ModeKind::Text;
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    uint32_t pitch_bytes = 0;  // from one line to the next, as the CPU addresses it
    uint32_t window_bytes = 0;
    uint32_t granularity_bytes = 0;
    uint32_t window_base_bytes = 0;  // where window A lies in video memory
    uint32_t bank = 0;               // window_base_bytes in granularity steps
    uint32_t display_start = 0;      // the CRTC's start address; 0 in the extended modes
    int scan_lines_per_row = 1;      // the VGA modes': 2, each line of memory shown twice
    std::string adapter;             // the profile's name
};

struct RegisterState {
    uint8_t seq_map_mask = 0;
    uint8_t seq_memory_mode = 0;
    uint8_t gc_read_map = 0;
    uint8_t gc_mode = 0;
    uint8_t gc_miscellaneous = 0;
    uint8_t gc_bit_mask = 0;
    uint8_t crtc_offset = 0;
    uint8_t crtc_max_scan_line = 0;
    uint16_t crtc_start_address = 0;
    uint8_t crtc_underline = 0;
    uint8_t crtc_mode_control = 0;
    uint8_t attr_mode_control = 0;
};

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
