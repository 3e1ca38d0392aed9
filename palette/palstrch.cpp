// palstrch: shows a picture and, at the first key, stretches the range of the
// colour components its pixels use over the whole DAC range; a second key ends.
// keys: any
#include <algorithm>

#include "palette/dac.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

CountingPaletteEntry PaletteTable[256];
pc::Real D, S;  // offset and scale of the stretch

uint8_t Stretched(uint8_t c) {
    const pc::Real r = ((pc::Real(uint32_t{c}) + D) - 128) * S + 128;
    // A range narrower than 128 puts the lowest component below 0: the DAC takes 0 there.
    return static_cast<uint8_t>(std::clamp(pc::Round(r), 0, 255));
}

DacColour StretchedColour(int index) {
    const CountingPaletteEntry& entry = PaletteTable[index];
    return entry.UseCount == 0 ? DacFromEntry(entry) : DacFromEntry(entry, Stretched);
}

DacColour ColourAsRead(int index) { return DacFromEntry(PaletteTable[index]); }

void pc::ProgramMain() {
    RunFrame(PaletteTable, PixelCount::ByIndex);
    pc::WaitForKey();
    // One range for all three components of the entries in use.
    uint8_t low = 255, high = 0;
    for (const CountingPaletteEntry& entry : PaletteTable) {
        if (entry.UseCount == 0) continue;
        for (const uint8_t c : {entry.Red, entry.Green, entry.Blue}) {
            if (c < low) low = c;
            if (c > high) high = c;
        }
    }
    if (high > low) {
        const pc::Real M = pc::Real(uint32_t{low}) + pc::Real(int32_t{high} - int32_t{low}) / 2;
        D = pc::Real::Literal("127.5") - M;
        S = pc::Real(255) / pc::Real(int32_t{high} - int32_t{low});
        LoadDac(StretchedColour);
    } else {
        // A single used value has no range to stretch.
        LoadDac(ColourAsRead);
    }
    pc::WaitForKey();
    SetVideoMode(0x03);
}
