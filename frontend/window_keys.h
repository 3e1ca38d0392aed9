// The window's key presses and typed text as the PC's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/keys.h"

namespace pc {

// A key press (SDL key code and modifiers) as the PC's key; nullopt for keys
// whose character comes as text, and for keys the PC has no code for.
std::optional<KeyEvent> KeyFromSdl(int32_t sym, uint16_t mod);
// The characters of a text event that the PC's keyboard can type.
void KeysFromText(const char* utf8, std::vector<KeyEvent>* keys);

}  // namespace pc
