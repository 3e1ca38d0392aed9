// The window's key map: SDL's keys as the host keys the platform turns into
// the PC's (KeyFromHost). The characters the user's layout types come as text
// events; a key press gives the keys that type none (Esc, Enter, the arrows,
// the function keys) and the Ctrl and Alt combinations.
#include "frontend/window_keys.h"

#include <SDL.h>

namespace pc {

std::span<const WindowKey> WindowKeys() {
    static const std::vector<WindowKey> keys = [] {
        std::vector<WindowKey> table = {
            {SDLK_ESCAPE, "Escape"},     {SDLK_RETURN, "Enter"},        {SDLK_KP_ENTER, "NumpadEnter"},
            {SDLK_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"},           {SDLK_UP, "ArrowUp"},
            {SDLK_DOWN, "ArrowDown"},    {SDLK_LEFT, "ArrowLeft"},      {SDLK_RIGHT, "ArrowRight"},
            {SDLK_HOME, "Home"},         {SDLK_END, "End"},             {SDLK_PAGEUP, "PageUp"},
            {SDLK_PAGEDOWN, "PageDown"}, {SDLK_INSERT, "Insert"},       {SDLK_DELETE, "Delete"},
            {SDLK_PAUSE, "Pause"},
        };
        for (int n = 1; n <= 10; ++n) table.push_back({SDLK_F1 + n - 1, std::string(1, 'F').append(std::to_string(n))});
        // The layout's letter and digit keys, by what they type.
        for (char c = 'a'; c <= 'z'; ++c) table.push_back({c, std::string("Key") + static_cast<char>(c - 'a' + 'A')});
        for (char c = '0'; c <= '9'; ++c) table.push_back({c, std::string("Digit") + c});
        return table;
    }();
    return keys;
}

std::optional<KeyEvent> KeyFromSdl(int32_t sym, uint16_t mod) {
    KeyModifiers modifiers;
    modifiers.shift = (mod & KMOD_SHIFT) != 0;
    modifiers.ctrl = (mod & KMOD_CTRL) != 0;
    modifiers.alt = (mod & KMOD_LALT) != 0;
    for (const WindowKey& key : WindowKeys()) {
        if (key.sym == sym) return KeyFromHost(key.code, modifiers);
    }
    return std::nullopt;
}

std::optional<TimeKey> TimeKeyFromSdl(int32_t sym, uint16_t mod) {
    // Ctrl, Alt and GUI leave these keys alone: Ctrl+Pause is Ctrl-Break.
    if (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    switch (sym) {
        case SDLK_PAUSE: return shift ? std::nullopt : std::optional(TimeKey::PauseResume);
        case SDLK_F11: return shift ? TimeKey::StepToKeyRead : TimeKey::StepRefresh;
        case SDLK_F12: return shift ? std::nullopt : std::optional(TimeKey::Slower);
        default: return std::nullopt;
    }
}

void KeysFromText(const char* utf8, std::vector<KeyEvent>* keys) {
    for (const char* p = utf8; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The PC's keyboard types ASCII; other characters have no key here.
        if (c >= 32 && c < 127) keys->push_back(KeyEvent::Char(c));
    }
}

}  // namespace pc
