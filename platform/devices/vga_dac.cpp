/*
 * Runs the data port as a three-step cycle: choosing an index restarts the shared component
 * counter, and the third read or write moves that direction's index on and restarts it.
 */
#include "platform/devices/vga_dac.h"

namespace pc {

void VgaDac::Load(const uint8_t (*palette)[kDacComponents], int count) {
    for (auto& entry : entries) entry = {0, 0, 0};
    for (int i = 0; i < count; ++i) entries[i] = {palette[i][0], palette[i][1], palette[i][2]};
    write_index = read_index = component = 0;
    pixel_mask = 0xFF;
}

void VgaDac::SetReadIndex(uint8_t value) {
    read_index = value;
    component = 0;
    reading = true;
}

void VgaDac::SetWriteIndex(uint8_t value) {
    write_index = value;
    component = 0;
    reading = false;
}

void VgaDac::WriteData(uint8_t value) {
    // Held back until blue, so a triple cut short by a new index leaves the old colour whole.
    pending[component] = value & kDacComponentBits;
    if (++component == kDacComponents) {
        entries[write_index] = pending;
        written.set(write_index);
        ++write_index;
        component = 0;
    }
}

uint8_t VgaDac::ReadData() {
    const uint8_t value = entries[read_index][component];
    if (++component == kDacComponents) {
        ++read_index;
        component = 0;
    }
    return value;
}

}  // namespace pc
