// Reloading the whole hardware palette: index 0 to the DAC write-index port,
// then 256 colours to the data port, the DAC's index advancing after each.
#pragma once

#include <cstdint>

// One DAC entry: red, green and blue of 0 to 63.
struct DacColour {
    uint8_t Red = 0, Green = 0, Blue = 0;
};

// 0 to 255 components as the DAC takes them (divided by 4).
DacColour DacFromComponents(uint8_t red, uint8_t green, uint8_t blue);

// A palette entry as read, or with each component mapped first.
template <class Entry>
DacColour DacFromEntry(const Entry& entry) {
    return DacFromComponents(entry.Red, entry.Green, entry.Blue);
}
template <class Entry, class Map>
DacColour DacFromEntry(const Entry& entry, Map map) {
    return DacFromComponents(map(entry.Red), map(entry.Green), map(entry.Blue));
}

// Writes entries 0 to 255 in order, each the colour colour_of gives for its index.
void LoadDac(DacColour (*colour_of)(int index));
