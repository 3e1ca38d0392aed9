// How a refresh passes between the window's two threads. Here is what both
// use, with no SDL in it; the window's SDL side is window.cpp.
//
// The window's thread owns SDL: the window, its events, the drawing. At the
// start of each retrace, on the clock the status port shows the program, it
// asks for a refresh: Adapter::RequestRefresh marks one due and clears the
// published window base, so that the program's next pixel store leaves the
// fast path. No refreshes are asked for while the program waits for a key: the
// picture stands still, and WaitKey shows it once.
//
// The program's thread scans out. At its next slow store, port access or
// status poll the adapter calls the refresh sink, OnRefreshDue; Present turns the
// picture into the window's pixels and posts them under the mutex, for the
// window's thread to upload and draw.
//
// Each side wakes the other: the window's thread writes a byte to the pipe
// the program sleeps on (a key, a Ctrl-C, the close), and the program pushes
// an SDL user event (one until the window's thread has woken) for a new
// refresh, the start or end of a key wait, the return to text mode and the end.
//
// The refresh sink may end the program: once the window was closed, OnRefreshDue
// throws ProgramEnd (kBreakExitCode), and the close asks for a refresh so that the next
// touch of the machine comes here. So Adapter::Out, In and SlowWrite call the
// sink before they change any state: the store or port access that ends the
// run has not happened. A program that touches nothing for kCloseGrace is
// ended from the window's thread.
#include "frontend/handover.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "frontend/terminal.h"
#include "platform/exit_codes.h"
#include "platform/machine.h"

namespace pc {

Handover::Handover(std::function<void()> wake_display) : wake_display_(std::move(wake_display)) {}

Handover::~Handover() {
    for (int& fd : wake_pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool Handover::Open(std::string* error) {
    if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void Handover::Started(const std::string& error) {
    {
        std::lock_guard lock(mutex_);
        start_error_ = error;
        started_ = true;
    }
    started_cv_.notify_all();
}

std::string Handover::WaitStarted() {
    std::unique_lock lock(mutex_);
    started_cv_.wait(lock, [&] { return started_; });
    return start_error_;
}

// ---- The program's thread ----

void Handover::WakeDisplay() {
    if (wake_pending_.exchange(true)) return;
    wake_display_();
}

void Handover::PostRefresh(std::vector<uint32_t>* pixels, int width, int height, std::string title,
                           double refresh_hz) {
    {
        std::lock_guard lock(mutex_);
        want_window_ = true;
        title_.swap(title);
        refresh_hz_ = refresh_hz;
        posted_.swap(*pixels);
        posted_w_ = width;
        posted_h_ = height;
        ++posted_seq_;
    }
    WakeDisplay();
}

void Handover::PostTextMode() {
    {
        std::lock_guard lock(mutex_);
        want_window_ = false;
    }
    WakeDisplay();
}

void Handover::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    WakeDisplay();
}

void Handover::ThrowIfClosed() {
    if (closed_.load()) {
        close_taken_.store(true);
        throw ProgramEnd{kBreakExitCode};
    }
}

bool Handover::TakeBreak() { return break_.exchange(false) || (terminal_ && terminal_->TakeBreak()); }

void Handover::WaitForWord(int timeout_ms) {
    struct pollfd fds[2] = {{wake_pipe_[0], POLLIN, 0}, {terminal_ ? terminal_->BreakFd() : -1, POLLIN, 0}};
    ::poll(fds, 2, timeout_ms);
    char buffer[64];
    while (::read(wake_pipe_[0], buffer, sizeof buffer) > 0) {
    }
}

KeyEvent Handover::WaitKey() {
    // The picture stands still while the program waits: no refreshes wanted.
    waiting_for_key_.store(true);
    WakeDisplay();
    struct Resume {
        Handover* self;
        ~Resume() {
            self->waiting_for_key_.store(false);
            self->WakeDisplay();
        }
    } resume{this};
    for (;;) {
        ThrowIfClosed();
        if (TakeBreak()) return KeyEvent::Break();
        {
            std::lock_guard lock(mutex_);
            if (!keys_.empty()) {
                const KeyEvent key = keys_.front();
                keys_.pop_front();
                return key;
            }
        }
        WaitForWord(-1);
    }
}

// ---- The window's thread ----

bool Handover::Take(WindowWish* wish) {
    std::lock_guard lock(mutex_);
    if (stop_) return false;
    wish->want_window = want_window_ && !closed_.load();
    wish->new_pixels = posted_seq_ != wish->seq;
    if (wish->new_pixels) {
        wish->pixels.swap(posted_);
        wish->width = posted_w_;
        wish->height = posted_h_;
        wish->seq = posted_seq_;
    }
    if (title_ != wish->title) wish->title = title_;
    wish->refresh_hz = refresh_hz_;
    return true;
}

void Handover::PushKey(KeyEvent key) {
    if (key.kind == KeyEvent::Kind::Break) {
        break_.store(true);
    } else {
        std::lock_guard lock(mutex_);
        if (keys_.size() >= kKeyBufferSize) return;  // the buffer is full: the PC beeps and drops it
        keys_.push_back(key);
    }
    WakeProgram();
}

void Handover::WakeProgram() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe_[1], &byte, 1);
}

bool Handover::Close(std::chrono::steady_clock::time_point now) {
    if (closed_.exchange(true)) return false;
    closed_at_ = now;
    WakeProgram();
    return true;
}

bool Handover::CloseIgnored(std::chrono::steady_clock::time_point now) const {
    return closed_.load() && !close_taken_.load() && now - closed_at_ > kCloseGrace;
}

}  // namespace pc
