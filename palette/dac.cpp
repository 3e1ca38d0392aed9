/*
 * Scales colours to the DAC's range, 255 becoming 63, and loads all its entries through a
 * callback. Red, green and blue must go out in that order, as the DAC counts three writes per
 * entry.
 */
#include "palette/dac.h"

#include "platform/pc.h"

DacColour DacFromComponents(uint8_t red, uint8_t green, uint8_t blue) {
    // DAC components are 6-bit: file bytes shift right by 2
    return {static_cast<uint8_t>(red / 4), static_cast<uint8_t>(green / 4), static_cast<uint8_t>(blue / 4)};
}

void LoadDac(DacColour (*colour_of)(int index)) {
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (int i = 0; i < pc::kDacEntries; ++i) {
        const DacColour colour = colour_of(i);
        pc::PortOut(pc::kDacDataPort, colour.Red);
        pc::PortOut(pc::kDacDataPort, colour.Green);
        pc::PortOut(pc::kDacDataPort, colour.Blue);
    }
}
