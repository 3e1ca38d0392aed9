// fadeout: shows a picture and, at a key, fades it to black in 100 palette
// reloads, each begun at the start of a vertical retrace; then text mode.
// keys: any
#include "palette/dac.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

PaletteEntry PaletteTable[256];
const pc::Real kStep = pc::Real::Literal("0.01");
pc::Real F = 1;  // fade factor

uint8_t Faded(uint8_t c) { return static_cast<uint8_t>(pc::Round(pc::Real(uint32_t{c}) * F)); }

DacColour FadedColour(int index) { return DacFromEntry(PaletteTable[index], Faded); }

// Bit 3 of the input status port is set during a vertical retrace.
void WaitForRetraceStart() {
    while ((pc::PortIn(pc::kInputStatusPort) & pc::kStatusVerticalRetrace) != 0) {
    }
    while ((pc::PortIn(pc::kInputStatusPort) & pc::kStatusVerticalRetrace) == 0) {
    }
}

void pc::ProgramMain() {
    RunFrame(PaletteTable);
    pc::WaitForKey();
    do {
        F -= kStep;
        WaitForRetraceStart();
        LoadDac(FadedColour);
    } while (F > 0);
    SetVideoMode(0x03);
}
