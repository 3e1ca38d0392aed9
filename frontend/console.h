// A run without a window: keys from the terminal when standard input is one,
// scripted keys at the pace asked for.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "frontend/terminal.h"
#include "platform/machine.h"

namespace pc {

// Scripted keys at a steady pace: each one delay after the one before.
class KeyPacer {
public:
    explicit KeyPacer(int delay_ms) : delay_(delay_ms) {}
    int delay_ms() const { return static_cast<int>(delay_.count()); }
    // How long to wait before the next key; 0 once it may go.
    int RemainingMs() const;
    void KeyGone() { last_ = std::chrono::steady_clock::now(); }

private:
    std::chrono::milliseconds delay_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

class ConsoleFrontEnd final : public FrontEnd {
public:
    // no_window: why there is no window, said once when a graphics mode is
    // first set and the keys come from the terminal; empty: nothing to say.
    ConsoleFrontEnd(Machine& machine, std::string no_window);
    void OnModeSet() override;
    std::optional<KeyEvent> WaitKey() override;
    void OnEnd() override;

private:
    Machine& machine_;
    std::unique_ptr<TerminalKeyboard> terminal_;
    std::optional<KeyPacer> pacer_;
    std::string no_window_;
};

}  // namespace pc
