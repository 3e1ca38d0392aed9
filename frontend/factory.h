// Chooses the live view of a run: a window when a display is there and none
// was refused, else the terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace pc {

// False with a message when a view was asked for and cannot be had.
bool CreateFrontEnd(Machine& machine, std::unique_ptr<FrontEnd>* front_end, std::string* error);

}  // namespace pc
