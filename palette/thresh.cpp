// thresh: shows a picture in black and white at a luminance threshold; 1 lowers
// it, 2 raises it, 3 sets it midway in the image's luminance range, Esc ends.
// keys: 1 2 3 Esc
#include "palette/dac.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

CountingPaletteEntry PaletteTable[256];
pc::Real T = 128;

// Halfway between the darkest and brightest luminance that the image uses.
pc::Real LuminanceMidpoint() {
    uint8_t low = 255, high = 0;
    for (const CountingPaletteEntry& entry : PaletteTable) {
        if (entry.UseCount == 0) continue;
        const uint8_t luminance = Luminance(entry);
        if (luminance < low) low = luminance;
        if (luminance > high) high = luminance;
    }
    return pc::Real(int32_t{high} - int32_t{low}) / 2 + pc::Real(uint32_t{low});
}

DacColour BlackOrWhite(int index) {
    const bool white = pc::Real(uint32_t{Luminance(PaletteTable[index])}) >= T;
    return white ? DacColour{63, 63, 63} : DacColour{0, 0, 0};
}

void pc::ProgramMain() {
    RunFrame(PaletteTable, PixelCount::ByIndex);
    uint8_t key;
    do {
        // An extended key arrives as 0 and then its scan code, each read as a key.
        key = pc::WaitForKey();
        switch (key) {
            case '1':
                if (T > 0) T -= 1;
                break;
            case '2':
                if (T < 255) T += 1;
                break;
            case '3':
                T = LuminanceMidpoint();
                break;
            default:
                break;
        }
        LoadDac(BlackOrWhite);
    } while (key != 27);
    SetVideoMode(0x03);
}
