// What a program may do: the PC's own calls, the keys and the hardware facts.
#include "platform/keys.h"
#include "platform/pc.h"

namespace pc {

void ProgramMain() { PortOut(kDacWriteIndexPort, 0); }

}  // namespace pc
