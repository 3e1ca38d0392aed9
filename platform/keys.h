// Keys as the PC's keyboard delivers them: from the key script of scripted
// runs, and from the keys pressed on a front end's host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The PC keyboard's codes, the one table of them: the characters of the keys
// that give one, and the scan codes of those that give 0 and then the code.
namespace key {
constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}  // namespace key
namespace scan {
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;        // F1 to F10: 59 to 68
constexpr uint8_t kShiftF1 = 84;   // Shift+F1 to Shift+F10: 84 to 93
constexpr uint8_t kCtrlF1 = 94;    // Ctrl+F1 to Ctrl+F10: 94 to 103
constexpr uint8_t kAltF1 = 104;    // Alt+F1 to Alt+F10: 104 to 113
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr uint8_t kAlt1 = 120;     // Alt+1 to Alt+9: 120 to 128
constexpr uint8_t kAlt0 = 129;
// Alt+A to Alt+Z: the letter keys' own codes.
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace scan

// The most keys a script may type, repeats counted.
constexpr size_t kMaxScriptKeys = 1000000;

// A key script's token as written: the key's name, and N of NAME*N (1 without).
struct KeyToken {
    std::string name;
    size_t count = 1;
};

// The script's blank-separated tokens, the names unchecked: false with a
// message on a bad repeat count or more than kMaxScriptKeys keys.
bool SplitKeyScript(const std::string& script, std::vector<KeyToken>* tokens, std::string* error);

// The key NAME stands for in a script ("Esc", "alt+n", "F1", "x"), in any case; nullopt for none.
std::optional<KeyEvent> NamedKey(const std::string& name);

// Parses "Esc 2*127 Alt+N F1 x": false with a message naming the bad token.
// Key names are taken in any case.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>* keys, std::string* error);

// Scan code of Alt+letter or Alt+digit; 0 if c is neither.
uint8_t AltScanCode(char c);

// The modifiers held with a host's key. Alt is not AltGr (on many layouts the
// right Alt), which types characters: a front end leaves it out.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// A key pressed on the host as the PC's key, for every front end. The key by
// the name the DOM's KeyboardEvent.code gives it ("Escape", "ArrowUp", "F1",
// "KeyA", "Digit1"): a browser's key as its place on the keyboard, the window's
// as the key its layout makes it. nullopt for keys whose character comes as
// text, and for keys the PC has no code for.
std::optional<KeyEvent> KeyFromHost(std::string_view code, KeyModifiers modifiers);

}  // namespace pc
