// SDL2, opened when a window is first wanted. Linked in, the library and the
// fifty it depends on would load at the start of every run, headless ones
// included, and make a short run three times as slow to start.
#pragma once

#include <string>

#include <SDL.h>

namespace pc {

// The SDL functions the window uses.
#define VGALAB_SDL_FUNCTIONS(X)                                                                        \
    X(Init) X(GetError) X(SetHint) X(RegisterEvents) X(PushEvent) X(PollEvent) X(WaitEvent)            \
    X(WaitEventTimeout) X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(SetWindowTitle)   \
    X(SetWindowFullscreen) X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize)               \
    X(SetRenderDrawColor) X(RenderClear) X(RenderCopy) X(RenderPresent) X(CreateTexture)               \
    X(DestroyTexture) X(UpdateTexture) X(SetTextureScaleMode)

struct SdlLibrary {
#define VGALAB_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    VGALAB_SDL_FUNCTIONS(VGALAB_SDL_POINTER)
#undef VGALAB_SDL_POINTER
};

// Opens the library once; false with the reason when it cannot be had.
bool LoadSdl(std::string* error);
// The functions, once LoadSdl has succeeded.
const SdlLibrary& Sdl();

}  // namespace pc
