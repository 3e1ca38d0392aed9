// brightco: shows a picture with contrast and brightness under key control:
// 1/2 lower/raise brightness, 3/4 lower/raise contrast, 5/6 reset them, Esc ends.
// keys: 1 2 3 4 5 6 Esc
#include "palette/dac.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

PaletteEntry PaletteTable[256];
const pc::Real kStep = pc::Real::Literal("0.01");
pc::Real B = 1;  // brightness
pc::Real C = 1;  // contrast

// Contrast around the middle value 128, then brightness; 0 to 255.
uint8_t Mapped(uint8_t c) {
    pc::Real x = pc::Real(int32_t{c} - 128) * C;
    x = x + 128;
    x = x * B;
    // Clamped as a real, so factors raised by thousands of presses saturate
    // the picture instead of overflowing the integer.
    if (x <= 0) return 0;
    if (x >= 255) return 255;
    return static_cast<uint8_t>(pc::Round(x));
}

DacColour MappedColour(int index) { return DacFromEntry(PaletteTable[index], Mapped); }

void pc::ProgramMain() {
    RunFrame(PaletteTable);
    uint8_t key;
    do {
        // An extended key arrives as 0 and then its scan code, each read as a key.
        key = pc::WaitForKey();
        switch (key) {
            case '1':
                if (B > 0) B -= kStep;
                break;
            case '2':
                B += kStep;
                break;
            case '3':
                if (C > 0) C -= kStep;
                break;
            case '4':
                C += kStep;
                break;
            case '5':
                B = 1;
                break;
            case '6':
                C = 1;
                break;
            default:
                break;
        }
        LoadDac(MappedColour);
    } while (key != 27);
    SetVideoMode(0x03);
}
