// Chooses the live view of a run: a window when a display is there and none
// was refused, else the terminal.
#include "frontend/factory.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "frontend/console.h"
#include "frontend/window_module.h"
#include "platform/sanitizers.h"

namespace pc {
namespace {

bool DisplayThere() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

#if VGALAB_HAVE_SDL
// The build puts the module beside the programs.
std::string WindowModulePath() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n == sizeof exe) return VGALAB_WINDOW_MODULE;
    const std::string path(exe, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + VGALAB_WINDOW_MODULE;
}
#endif

bool OpenWindow(Machine& machine, std::unique_ptr<FrontEnd>* front_end, std::string* why) {
#if VGALAB_HAVE_SDL
    // Never closed: the window's thread, SDL's and the libraries SDL opens run
    // to the end of the process.
    void* module = ::dlopen(WindowModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        *why = std::string("cannot load the window module: ") + (error ? error : VGALAB_WINDOW_MODULE);
        return false;
    }
    const auto open_window = reinterpret_cast<OpenWindowFunction>(::dlsym(module, kOpenWindowSymbol));
    if (!open_window) {
        *why = std::string("the window module has no ") + kOpenWindowSymbol;
        return false;
    }
    FrontEnd* window = open_window(machine, why);
    if (!window) return false;
    front_end->reset(window);
    return true;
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
        if (display) {
            std::fprintf(stderr, "vgalab: no window (%s); running without one\n", why.c_str());
        } else {
            // Said once a graphics mode is set, when the keys come from the terminal.
            *front_end = std::make_unique<ConsoleFrontEnd>(machine, why);
            return true;
        }
    }
    *front_end = std::make_unique<ConsoleFrontEnd>(machine, "");
    return true;
}

}  // namespace pc

#if defined(VGALAB_ADDRESS_SANITIZER)
// SDL and the D-Bus library it opens keep a few allocations of their own
// (per-thread error text, the bus connection) to the end of the process. Here,
// not in the window module: the leak checker reads the program's own hook.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\n"; }
#endif
