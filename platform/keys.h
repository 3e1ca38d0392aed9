// Keys as the PC's keyboard delivers them, and the key script of scripted runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct KeyEvent {
    enum class Kind : uint8_t { Char, Extended, Break };
    Kind kind = Kind::Char;
    uint8_t code = 0;  // the character, or the scan code of an extended key

    static KeyEvent Char(uint8_t c) { return {Kind::Char, c}; }
    static KeyEvent Extended(uint8_t scan) { return {Kind::Extended, scan}; }
    static KeyEvent Break() { return {Kind::Break, 0}; }
    bool operator==(const KeyEvent&) const = default;
};

// The most keys a script may type, repeats counted.
constexpr size_t kMaxScriptKeys = 1000000;

// Parses "Esc 2*127 Alt+N F1 x": false with a message naming the bad token.
// Key names are taken in any case.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>* keys, std::string* error);

// Scan code of Alt+letter or Alt+digit; 0 if c is neither.
uint8_t AltScanCode(char c);

}  // namespace pc
