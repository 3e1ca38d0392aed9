#include "platform/keys.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace pc {
namespace {

// A key by its name in the key script and as a host's key (KeyboardEvent.code),
// where it has one that gives this key whatever the modifiers.
struct KeyName {
    const char* name;
    const char* host_code;
    KeyEvent key;
};

const KeyName kNamedKeys[] = {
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

std::optional<KeyEvent> NamedKey(const std::string& name) {
    if (name.size() == 1) return KeyEvent::Char(static_cast<uint8_t>(name[0]));
    for (const auto& named : kNamedKeys) {
        if (named.name && SameName(name, named.name)) return named.key;
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        char* end = nullptr;
        long n = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 10 && std::isdigit(static_cast<unsigned char>(name[1]))) {
            return KeyEvent::Extended(static_cast<uint8_t>(scan::kF1 + n - 1));
        }
    }
    if (name.size() == 5 && SameName(name.substr(0, 4), "Alt+")) {
        if (const uint8_t scan = AltScanCode(name[4]); scan != 0) return KeyEvent::Extended(scan);
    }
    return std::nullopt;
}

namespace {

// take(KeyToken) for each of the script's tokens in order, until it returns
// false; false too at a bad repeat count, *error saying so.
template <class Take>
bool EachKeyToken(const std::string& script, std::string* error, Take take) {
    size_t i = 0;
    while (i < script.size()) {
        if (std::isspace(static_cast<unsigned char>(script[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
        KeyToken token{.name = script.substr(i, end - i)};
        i = end;

        // NAME*N: a star followed by digits, after at least one character of key.
        const size_t star = token.name.rfind('*');
        if (star != std::string::npos && star > 0 && star + 1 < token.name.size()) {
            const std::string count = token.name.substr(star + 1);
            bool digits = true;
            for (char c : count) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) {
                // More digits than the limit has are above it.
                const size_t limit_digits = std::to_string(kMaxScriptKeys).size();
                const long repeat = count.size() > limit_digits ? -1 : std::strtol(count.c_str(), nullptr, 10);
                if (repeat < 1 || static_cast<size_t>(repeat) > kMaxScriptKeys) {
                    *error = "bad repeat count in key token " + QuotedToken(token.name) + " (1 to " +
                             std::to_string(kMaxScriptKeys) + ")";
                    return false;
                }
                token.count = static_cast<size_t>(repeat);
                token.name.resize(star);
            }
        }
        if (!take(std::move(token))) return false;
    }
    return true;
}

std::string TooManyKeys() { return "the script types more than " + std::to_string(kMaxScriptKeys) + " keys"; }

}  // namespace

bool SplitKeyScript(const std::string& script, std::vector<KeyToken>* tokens, std::string* error) {
    tokens->clear();
    size_t keys = 0;
    return EachKeyToken(script, error, [&](KeyToken token) {
        if (keys + token.count > kMaxScriptKeys) {
            *error = TooManyKeys();
            return false;
        }
        keys += token.count;
        tokens->push_back(std::move(token));
        return true;
    });
}

bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>* keys, std::string* error) {
    keys->clear();
    return EachKeyToken(script, error, [&](const KeyToken& token) {
        const std::optional<KeyEvent> key = NamedKey(token.name);
        if (!key) {
            *error = "unknown key " + QuotedToken(token.name) + " (keys: " + KeyNames() + ")";
            return false;
        }
        if (keys->size() + token.count > kMaxScriptKeys) {
            *error = TooManyKeys();
            return false;
        }
        keys->insert(keys->end(), token.count, *key);
        return true;
    });
}

}  // namespace pc
