// The emulated monitor and keyboard in a window (SDL2). The window has a
// thread of its own; the program's thread hands it finished refreshes and takes
// keys from it (handover.h), so the program never waits for drawing. The front
// end itself is reached through the module's entry point (window_module.h).
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace pc {

// A refresh on the display's side: a streaming texture, drawn 4:3 with bars
// around it into the renderer's whole output.
class RefreshRenderer {
public:
    explicit RefreshRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RefreshRenderer();
    RefreshRenderer(const RefreshRenderer&) = delete;
    RefreshRenderer& operator=(const RefreshRenderer&) = delete;

    // Pixels 0x00RRGGBB, row after row; false when the texture cannot be had.
    bool Upload(const uint32_t* pixels, int width, int height);
    void Draw();

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace pc
