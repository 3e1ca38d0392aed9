// The window's key presses and typed text as the PC's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace pc {

// A key of the window's that has a PC code with some modifiers, and its name
// as a host key (KeyFromHost).
struct WindowKey {
    int32_t sym;  // the SDL key code
    std::string code;
};
// Every such key: the window's key table.
std::span<const WindowKey> WindowKeys();

// A key press (SDL key code and modifiers) as the PC's key; nullopt for keys
// whose character comes as text, and for keys the PC has no code for.
std::optional<KeyEvent> KeyFromSdl(int32_t sym, uint16_t mod);
// The characters of a text event that the PC's keyboard can type.
void KeysFromText(const char* utf8, std::vector<KeyEvent>* keys);

// The window's own keys for the program's time, none of them a PC key: Pause
// stops and starts its clock, F11 steps one refresh, Shift+F11 to the next key
// read, F12 slows it (1x, 1/4, 1/16, then 1x again).
enum class TimeKey : uint8_t { PauseResume, StepRefresh, StepToKeyRead, Slower };
std::optional<TimeKey> TimeKeyFromSdl(int32_t sym, uint16_t mod);

}  // namespace pc
