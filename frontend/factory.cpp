// Chooses the live view of a run: a window when a display is there and none
// was refused, else the terminal.
#include <cstdio>
#include <cstdlib>

#include "frontend/console.h"
#include "platform/frontend_factory.h"

#if VGALAB_HAVE_SDL
#include "frontend/window.h"
#endif

namespace pc {
namespace {

bool DisplayThere() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

bool OpenWindow(Machine& machine, std::unique_ptr<FrontEnd>* front_end, std::string* why) {
#if VGALAB_HAVE_SDL
    return OpenWindowFrontEnd(machine, front_end, why);
#else
    (void)machine;
    (void)front_end;
    *why = "this build has no window: SDL2 was not found when it was configured";
    return false;
#endif
}

}  // namespace

bool CreateFrontEnd(Machine& machine, std::unique_ptr<FrontEnd>* front_end, std::string* error) {
    front_end->reset();
    const RunSettings::View view = machine.settings().view;
    if (view != RunSettings::View::Headless) {
        std::string why;
        const bool display = DisplayThere();
        if (!display) {
            why = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        } else if (OpenWindow(machine, front_end, &why)) {
            return true;
        }
        if (view == RunSettings::View::Window) {
            *error = "cannot open a window: " + why;
            return false;
        }
        if (display) std::fprintf(stderr, "vgalab: no window (%s); running without one\n", why.c_str());
    }
    *front_end = std::make_unique<ConsoleFrontEnd>(machine);
    return true;
}

}  // namespace pc
