/*
 * Hands out keys one at a time from the source fixed at construction; a script that is present but
 * empty ends at once and does not fall back to standard input.
 */
#include "platform/key_script.h"

#include <unistd.h>

#include <cerrno>

namespace pc {

KeyScript::KeyScript(const std::optional<std::vector<KeyEvent>>& script) {
    if (!script) return;
    use_script_ = true;
    script_.assign(script->begin(), script->end());
}

std::optional<KeyEvent> KeyScript::Next() {
    if (use_script_) {
        if (script_.empty()) return std::nullopt;
        KeyEvent key = script_.front();
        script_.pop_front();
        return key;
    }
    unsigned char byte = 0;
    ssize_t got;
    // A signal is no end of input.
    do {
        got = ::read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return std::nullopt;
    if (byte == '\n') byte = key::kEnter;  // a line end typed on a terminal is the Enter key
    return KeyEvent::Char(byte);
}

}  // namespace pc
