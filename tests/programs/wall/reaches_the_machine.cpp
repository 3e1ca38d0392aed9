// What a program must not do: reach past the PC to the machine behind it.
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {

void ProgramMain() { CurrentMachine().adapter().Dac(); }

}  // namespace pc
