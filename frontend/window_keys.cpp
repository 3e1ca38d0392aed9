// The window's key map. The characters the user's layout types come as text
// events; here are the keys that give no text (Esc, Enter, the arrows, the
// function keys) and the Ctrl and Alt combinations.
#include "frontend/window_keys.h"

#include <SDL.h>

namespace pc {

std::optional<KeyEvent> KeyFromSdl(int32_t sym, uint16_t mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_LALT) != 0;  // the right one is AltGr on many layouts
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        const int n = static_cast<int>(sym - SDLK_F1);
        const int base = alt ? scan::kAltF1 : ctrl ? scan::kCtrlF1 : shift ? scan::kShiftF1 : scan::kF1;
        return KeyEvent::Extended(static_cast<uint8_t>(base + n));
    }
    switch (sym) {
        case SDLK_ESCAPE: return KeyEvent::Char(key::kEsc);
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyEvent::Char(key::kEnter);
        case SDLK_BACKSPACE: return KeyEvent::Char(key::kBackspace);
        case SDLK_TAB: return shift ? KeyEvent::Extended(scan::kShiftTab) : KeyEvent::Char(key::kTab);
        case SDLK_UP: return KeyEvent::Extended(scan::kUp);
        case SDLK_DOWN: return KeyEvent::Extended(scan::kDown);
        case SDLK_LEFT: return KeyEvent::Extended(scan::kLeft);
        case SDLK_RIGHT: return KeyEvent::Extended(scan::kRight);
        case SDLK_HOME: return KeyEvent::Extended(scan::kHome);
        case SDLK_END: return KeyEvent::Extended(scan::kEnd);
        case SDLK_PAGEUP: return KeyEvent::Extended(scan::kPgUp);
        case SDLK_PAGEDOWN: return KeyEvent::Extended(scan::kPgDn);
        case SDLK_INSERT: return KeyEvent::Extended(scan::kIns);
        case SDLK_DELETE: return KeyEvent::Extended(scan::kDel);
        case SDLK_PAUSE:
            if (ctrl) return KeyEvent::Break();
            return std::nullopt;
        default: break;
    }
    const bool letter = sym >= SDLK_a && sym <= SDLK_z;
    const bool digit = sym >= SDLK_0 && sym <= SDLK_9;
    if (alt && (letter || digit)) return KeyEvent::Extended(AltScanCode(static_cast<char>(sym)));
    if (ctrl && letter) {
        if (sym == SDLK_c) return KeyEvent::Break();
        return KeyEvent::Char(static_cast<uint8_t>(sym - SDLK_a + 1));
    }
    return std::nullopt;
}

void KeysFromText(const char* utf8, std::vector<KeyEvent>* keys) {
    for (const char* p = utf8; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The PC's keyboard types ASCII; other characters have no key here.
        if (c >= 32 && c < 127) keys->push_back(KeyEvent::Char(c));
    }
}

}  // namespace pc
