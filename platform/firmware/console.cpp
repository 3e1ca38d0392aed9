#include "platform/firmware/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

constexpr size_t kMostHeldBytes = 4096;

}  // namespace

void Console::Write(const std::string& text) {
    for (const char c : text) {
        if (cr_held_) {
            cr_held_ = false;
            if (c != '\n') text_ += '\r';
        }
        if (c == '\r') {
            cr_held_ = true;
        } else {
            text_ += c;
        }
    }
    if (text_.size() > kMostHeldBytes) Flush();
}

void Console::Clear() {
    if (::isatty(STDOUT_FILENO)) Write("\x1b[H\x1b[2J");
}

void Console::Flush() {
    if (text_.empty()) return;
    if (closed_) {
        if (!lost_) std::fprintf(stderr, "vgalab: the console output is lost: standard output is closed\n");
        lost_ = true;
        text_.clear();
        return;
    }
    // A reader that has gone (a pipe closed early) wants no more text; any
    // other failure, a full disk say, loses what the program wrote.
    const bool written = std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size();
    if ((std::fflush(stdout) != 0 || !written) && errno != EPIPE && !lost_) {
        std::fprintf(stderr, "vgalab: the console output is lost: %s\n", std::strerror(errno));
        lost_ = true;
    }
    text_.clear();
}

void Console::Finish() {
    if (cr_held_) text_ += '\r';  // no line end after all
    cr_held_ = false;
    Flush();
}

}  // namespace pc
