// The window module's one entry point. window.cpp is built as a module of its
// own beside the programs; the front end loads it and looks this up by name
// when a window is first wanted, so a headless run never loads SDL2.
#pragma once

#include <string>

#include "platform/machine.h"

// A window front end on the machine; null with the reason when none can be had.
extern "C" pc::FrontEnd* vgalab_open_window(pc::Machine& machine, std::string* error);

namespace pc {
constexpr const char kOpenWindowSymbol[] = "vgalab_open_window";
using OpenWindowFunction = decltype(&vgalab_open_window);
}  // namespace pc
