#include "platform/keys.h"

#include <cctype>
#include <cstdlib>

namespace pc {
namespace {

struct NamedKey {
    const char* name;
    KeyEvent key;
};

const NamedKey kNamedKeys[] = {
    {"Esc", KeyEvent::Char(key::kEsc)},             {"Enter", KeyEvent::Char(key::kEnter)},
    {"Space", KeyEvent::Char(' ')},                 {"Tab", KeyEvent::Char(key::kTab)},
    {"Backspace", KeyEvent::Char(key::kBackspace)}, {"Up", KeyEvent::Extended(scan::kUp)},
    {"Down", KeyEvent::Extended(scan::kDown)},      {"Left", KeyEvent::Extended(scan::kLeft)},
    {"Right", KeyEvent::Extended(scan::kRight)},    {"Home", KeyEvent::Extended(scan::kHome)},
    {"End", KeyEvent::Extended(scan::kEnd)},        {"PgUp", KeyEvent::Extended(scan::kPgUp)},
    {"PgDn", KeyEvent::Extended(scan::kPgDn)},      {"Ins", KeyEvent::Extended(scan::kIns)},
    {"Del", KeyEvent::Extended(scan::kDel)},        {"Ctrl+Break", KeyEvent::Break()},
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
        if (SameName(token, named.name)) {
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
    for (const auto& named : kNamedKeys) names += std::string(named.name) + " ";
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

}  // namespace

uint8_t AltScanCode(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return scan::kAltLetter[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::kAlt1 + (c - '1'));
    if (c == '0') return scan::kAlt0;
    return 0;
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
