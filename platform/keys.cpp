#include "platform/keys.h"

#include <cctype>
#include <cstdlib>

namespace pc {
namespace {

// A key by its name in the key script and as a host's key (KeyboardEvent.code),
// where it has one that gives this key whatever the modifiers.
struct NamedKey {
    const char* name;
    const char* host_code;
    KeyEvent key;
};

const NamedKey kNamedKeys[] = {
    {"Esc", "Escape", KeyEvent::Char(key::kEsc)},
    {"Enter", "Enter", KeyEvent::Char(key::kEnter)},
    {nullptr, "NumpadEnter", KeyEvent::Char(key::kEnter)},
    {"Space", nullptr, KeyEvent::Char(' ')},  // the host's Space comes as text
    {"Tab", nullptr, KeyEvent::Char(key::kTab)},  // the host's Tab: Shift+Tab has a code of its own
    {"Backspace", "Backspace", KeyEvent::Char(key::kBackspace)},
    {"Up", "ArrowUp", KeyEvent::Extended(scan::kUp)},
    {"Down", "ArrowDown", KeyEvent::Extended(scan::kDown)},
    {"Left", "ArrowLeft", KeyEvent::Extended(scan::kLeft)},
    {"Right", "ArrowRight", KeyEvent::Extended(scan::kRight)},
    {"Home", "Home", KeyEvent::Extended(scan::kHome)},
    {"End", "End", KeyEvent::Extended(scan::kEnd)},
    {"PgUp", "PageUp", KeyEvent::Extended(scan::kPgUp)},
    {"PgDn", "PageDown", KeyEvent::Extended(scan::kPgDn)},
    {"Ins", "Insert", KeyEvent::Extended(scan::kIns)},
    {"Del", "Delete", KeyEvent::Extended(scan::kDel)},
    {"Ctrl+Break", nullptr, KeyEvent::Break()},  // the host's: Ctrl with Pause or C
};

// Key names are taken in any case ("esc", "ESC", "f1"); a single character is itself.
bool SameName(const std::string& token, const char* name) {
    size_t i = 0;
    for (; i < token.size() && name[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(token[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return i == token.size() && name[i] == '\0';
}

bool ParseOne(const std::string& token, KeyEvent* key) {
    if (token.size() == 1) {
        *key = KeyEvent::Char(static_cast<uint8_t>(token[0]));
        return true;
    }
    for (const auto& named : kNamedKeys) {
        if (named.name && SameName(token, named.name)) {
            *key = named.key;
            return true;
        }
    }
    if (token.size() >= 2 && (token[0] == 'F' || token[0] == 'f')) {
        char* end = nullptr;
        long n = std::strtol(token.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 10 && std::isdigit(static_cast<unsigned char>(token[1]))) {
            *key = KeyEvent::Extended(static_cast<uint8_t>(scan::kF1 + n - 1));
            return true;
        }
    }
    if (token.size() == 5 && SameName(token.substr(0, 4), "Alt+")) {
        uint8_t scan = AltScanCode(token[4]);
        if (scan != 0) {
            *key = KeyEvent::Extended(scan);
            return true;
        }
    }
    return false;
}

std::string KeyNames() {
    std::string names;
    for (const auto& named : kNamedKeys) {
        if (named.name) names += std::string(named.name) + " ";
    }
    return names + "F1..F10 Alt+X, or any one character";
}

// A token as a message quotes it: a long one cut short, with its length, so
// that the message stays a line wherever it is shown.
std::string QuotedToken(const std::string& token) {
    constexpr size_t kShownChars = 40;
    std::string quoted = "'";
    if (token.size() <= kShownChars) return quoted.append(token).append("'");
    return quoted.append(token, 0, kShownChars).append("...' (" + std::to_string(token.size()) + " characters)");
}

// "F1" to "F10": 1 to 10; 0 for any other name.
int FunctionKeyNumber(std::string_view code) {
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
    int n = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 10 && code[1] != '0' ? n : 0;
}

}  // namespace

uint8_t AltScanCode(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return scan::kAltLetter[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::kAlt1 + (c - '1'));
    if (c == '0') return scan::kAlt0;
    return 0;
}

std::optional<KeyEvent> KeyFromHost(std::string_view code, KeyModifiers modifiers) {
    if (const int n = FunctionKeyNumber(code)) {
        const uint8_t base = modifiers.alt ? scan::kAltF1 : modifiers.ctrl ? scan::kCtrlF1
                                                       : modifiers.shift ? scan::kShiftF1 : scan::kF1;
        return KeyEvent::Extended(static_cast<uint8_t>(base + n - 1));
    }
    if (code == "Tab") return modifiers.shift ? KeyEvent::Extended(scan::kShiftTab) : KeyEvent::Char(key::kTab);
    if (code == "Pause") {
        if (modifiers.ctrl) return KeyEvent::Break();
        return std::nullopt;
    }
    for (const auto& named : kNamedKeys) {
        if (named.host_code && code == named.host_code) return named.key;
    }
    // KeyA to KeyZ, Digit0 to Digit9: without Ctrl or Alt they come as text.
    const bool letter = code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z';
    const bool digit = code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9';
    if (!letter && !digit) return std::nullopt;
    const char c = code.back();
    if (modifiers.alt) return KeyEvent::Extended(AltScanCode(c));
    if (modifiers.ctrl && letter) {
        if (c == 'C') return KeyEvent::Break();
        return KeyEvent::Char(static_cast<uint8_t>(c - 'A' + 1));
    }
    return std::nullopt;
}

bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>* keys, std::string* error) {
    keys->clear();
    size_t i = 0;
    while (i < script.size()) {
        if (std::isspace(static_cast<unsigned char>(script[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
        std::string token = script.substr(i, end - i);
        i = end;

        long repeat = 1;
        // TOKEN*N: a star followed by digits, after at least one character of key.
        size_t star = token.rfind('*');
        if (star != std::string::npos && star > 0 && star + 1 < token.size()) {
            std::string count = token.substr(star + 1);
            bool digits = true;
            for (char c : count) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) {
                repeat = count.size() > 7 ? -1 : std::strtol(count.c_str(), nullptr, 10);
                if (repeat < 1 || repeat > 1000000) {
                    *error = "bad repeat count in key token " + QuotedToken(token) + " (1 to 1000000)";
                    return false;
                }
                token.resize(star);
            }
        }
        KeyEvent key;
        if (!ParseOne(token, &key)) {
            *error = "unknown key " + QuotedToken(token) + " (keys: " + KeyNames() + ")";
            return false;
        }
        if (keys->size() + static_cast<size_t>(repeat) > kMaxScriptKeys) {
            *error = "the script types more than " + std::to_string(kMaxScriptKeys) + " keys";
            return false;
        }
        keys->insert(keys->end(), static_cast<size_t>(repeat), key);
    }
    return true;
}

}  // namespace pc
