/*
 * Fills one shared table of SDL function pointers from the library at run time, on the first
 * LoadSdl call, and keeps the outcome for later calls.
 */
#include "frontend/sdl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace pc {
namespace {

SdlLibrary g_sdl;
bool g_loaded = false;
std::string g_error;
std::once_flag g_once;

void Open() {
    // The library stays loaded to the end of the process, as a linked one would.
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        g_error = std::string("cannot load SDL2: ") + (why ? why : "libSDL2-2.0.so.0 not found");
        return;
    }
// For Init this looks up "SDL_Init" and stores it in g_sdl.Init; the return leaves Open itself, so
// g_loaded stays false.
#define VGALAB_SDL_LOOKUP(name)                                                                 \
    g_sdl.name = reinterpret_cast<decltype(g_sdl.name)>(::dlsym(library, "SDL_" #name));         \
    if (!g_sdl.name) {                                                                          \
        g_error = "SDL2 has no SDL_" #name ": a newer libSDL2 is needed";                        \
        return;                                                                                 \
    }
    VGALAB_SDL_FUNCTIONS(VGALAB_SDL_LOOKUP)
#undef VGALAB_SDL_LOOKUP
    g_loaded = true;
}

}  // namespace

bool LoadSdl(std::string* error) {
    // Concurrent callers wait here until Open returns, so the reads below need no lock; a failed
    // load is not retried.
    std::call_once(g_once, Open);
    if (!g_loaded && error) *error = g_error;
    return g_loaded;
}

const SdlLibrary& Sdl() { return g_sdl; }

}  // namespace pc
