// The emulated monitor and keyboard in a window (SDL2). The window has a
// thread of its own; the program's thread hands it finished refreshes and takes
// keys from it, so the program never waits for drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/keys.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace pc {

// A key press (SDL key code and modifiers) as the PC's key; nullopt for keys
// whose character comes as text, and for keys the PC has no code for.
std::optional<KeyEvent> KeyFromSdl(int32_t sym, uint16_t mod);
// The characters of a text event that the PC's keyboard can type.
void KeysFromText(const char* utf8, std::vector<KeyEvent>* keys);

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
