// Whether a window manager looks after the window: on an X server without
// one, nobody acts on a full-screen request.
#pragma once

struct SDL_Window;

namespace pc {

// True unless the window is on an X server that no window manager runs on.
bool WindowManagerRuns(SDL_Window* window);

}  // namespace pc
