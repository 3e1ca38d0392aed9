#include "frontend/console.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace pc {

int KeyPacer::RemainingMs() const {
    const auto due = last_ + delay_;
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
}

ConsoleFrontEnd::ConsoleFrontEnd(Machine& machine, std::string no_window)
    : machine_(machine), no_window_(std::move(no_window)) {
    if (machine_.settings().keys) {
        // Headless, scripted keys go as fast as they are read unless a pace is asked for.
        if (const int ms = machine_.settings().key_delay_ms.value_or(0); ms > 0) pacer_.emplace(ms);
    } else {
        terminal_ = TerminalKeyboard::Open();
    }
}

void ConsoleFrontEnd::OnModeSet() {
    // A graphics mode shows nothing in the terminal, where the program now waits for its keys.
    if (no_window_.empty() || !terminal_ || !machine_.adapter().IsGraphics()) return;
    std::fprintf(stderr, "vgalab: no window (%s); running without one, keys from this terminal\n", no_window_.c_str());
    no_window_.clear();
}

std::optional<KeyEvent> ConsoleFrontEnd::WaitKey() {
    if (pacer_) {
        while (const int ms = pacer_->RemainingMs()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        pacer_->KeyGone();
        return std::nullopt;  // the script's next key
    }
    if (!terminal_) return std::nullopt;  // standard input as bytes
    bool woken = false;
    std::optional<KeyEvent> key = terminal_->Read(-1, &woken);
    return key;  // nullopt at the end of input: no keys left
}

void ConsoleFrontEnd::OnEnd() { terminal_.reset(); }

}  // namespace pc
