// The terminal as the PC's keyboard: raw key reads from standard input, the
// bytes a terminal sends for arrows, function keys and Alt turned into the
// PC's codes, and the terminal put back as it was on every way out.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/keys.h"

namespace pc {

// Bytes from a terminal to keys. A lone Esc cannot be told from the start of
// a sequence until the terminal stays silent: the reader then calls Flush.
class TerminalKeyDecoder {
public:
    void Feed(uint8_t byte, std::vector<KeyEvent>* keys);
    void Flush(std::vector<KeyEvent>* keys);
    bool Pending() const { return !held_.empty(); }

private:
    void Finish(std::vector<KeyEvent>* keys);
    std::vector<uint8_t> held_;  // an escape sequence so far, Esc first
    bool overlong_ = false;
};

// Puts the terminal back as it was before raw mode; from any thread.
void RestoreTerminalNow();

class TerminalKeyboard {
public:
    // Standard input in raw mode; nullptr when it is not a terminal.
    static std::unique_ptr<TerminalKeyboard> Open();
    ~TerminalKeyboard();
    TerminalKeyboard(const TerminalKeyboard&) = delete;
    TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

    // Blocks for a key. Returns nullopt at the end of input, or as soon as
    // wake_fd (when not -1) becomes readable; Ctrl-C gives a Break.
    std::optional<KeyEvent> Read(int wake_fd, bool* woken);
    // A Ctrl-C typed since the last call.
    bool TakeBreak();
    // Readable when a Ctrl-C has come in: for waits elsewhere.
    int BreakFd() const;

private:
    TerminalKeyboard() = default;
    TerminalKeyDecoder decoder_;
    std::deque<KeyEvent> ready_;
    bool at_end_ = false;
};

}  // namespace pc
