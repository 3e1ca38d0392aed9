// palread: in the text mode in force, reads DAC entries 0 to 15 back and prints
// them as "R, G, B" lines; any key ends.
// keys: any
#include <cstdint>

#include "platform/pc.h"

namespace {

struct DacSlot {
    uint8_t red = 0, green = 0, blue = 0;
};

// Slots 1 to 16; slot 0 is not used.
DacSlot Slots[17];

}  // namespace

void pc::ProgramMain() {
    pc::PortOut(pc::kDacReadIndexPort, 0);  // entry 0
    for (int i = 1; i <= 16; ++i) {
        // The DAC moves to the next entry after every third read.
        Slots[i].red = pc::PortIn(pc::kDacDataPort);
        Slots[i].green = pc::PortIn(pc::kDacDataPort);
        Slots[i].blue = pc::PortIn(pc::kDacDataPort);
    }
    pc::ClearScreen();
    pc::WriteLine("R, G, B");
    for (int i = 1; i <= 16; ++i) {
        pc::Write(int64_t{Slots[i].red});
        pc::Write(", ");
        pc::Write(int64_t{Slots[i].green});
        pc::Write(", ");
        pc::Write(int64_t{Slots[i].blue});
        pc::WriteLine();
    }
    pc::WaitForKey();
    pc::EndProgram(0);
}
