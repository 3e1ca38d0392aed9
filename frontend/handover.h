// What passes between the window's two threads: the program's refreshes and
// wishes one way, keys and the close the other, and how each side wakes the
// other. No window system here: the window's side says how it is woken.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/devices/monitor.h"

namespace pc {

class TerminalKeyboard;

// The PC's keyboard buffer holds 15 keys; more are lost.
constexpr size_t kKeyBufferSize = 15;
// A program that touches neither the screen nor the ports this long after
// its window was closed is ended from the window's side.
constexpr auto kCloseGrace = std::chrono::milliseconds(500);

// What the window's thread holds of what the program posted.
struct WindowWish {
    bool want_window = false;
    std::string title;
    double refresh_hz = k449LineRefreshHz;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
    int width = 0, height = 0;
    bool new_pixels = false;  // the last Take brought a newer refresh
    uint64_t seq = 0;         // which refresh the pixels are
};

class Handover {
public:
    // wake_display pushes word to the window's thread; called from the
    // program's thread, once until the window's thread calls DisplayWoken.
    explicit Handover(std::function<void()> wake_display);
    ~Handover();
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    // The pipe the program sleeps on; false with the reason.
    bool Open(std::string* error);

    // ---- The start ----
    // The window's thread: ready, or the reason it cannot show a window.
    void Started(const std::string& error);
    // The program's thread: waits for Started; its reason, empty when ready.
    std::string WaitStarted();

    // ---- The program's thread ----
    // The terminal whose Ctrl-C also reaches the program; null for none.
    void SetTerminal(TerminalKeyboard* terminal) { terminal_ = terminal; }
    // A new refresh for the window, which it opens if need be. Takes the
    // pixels and gives back a spare buffer in their place.
    void PostRefresh(std::vector<uint32_t>* pixels, int width, int height, std::string title, double refresh_hz);
    // Back in text mode: the window goes, the terminal is the screen.
    void PostTextMode();
    // Ends the window's thread at its next turn.
    void Stop();
    // Throws ProgramEnd (kBreakExitCode) once the window was closed.
    void ThrowIfClosed();
    // A Ctrl-C typed in the window or on the terminal since the last call.
    bool TakeBreak();
    // Sleeps until the window sends word or a Ctrl-C comes from the terminal,
    // at most timeout_ms (-1: no limit).
    void WaitForWord(int timeout_ms);
    // Readable when the window has sent word: for waits elsewhere.
    int WakeFd() const { return wake_pipe_[0]; }
    // The next key typed in the window, a Break for a Ctrl-C; throws
    // ProgramEnd (kBreakExitCode) when the window is closed. The window's thread asks
    // for no refreshes meanwhile.
    KeyEvent WaitKey();

    // ---- The window's thread ----
    // Word pushed by wake_display has been taken: the next one is pushed anew.
    void DisplayWoken() { wake_pending_.store(false); }
    // Brings *wish up to date with what the program posted; false once told to
    // stop. Newer pixels are swapped in, so *wish keeps the refresh it has
    // until a newer one comes.
    bool Take(WindowWish* wish);
    // A key typed in the window; dropped when the buffer is full.
    void PushKey(KeyEvent key);
    // The window was closed, at now: the program's next wait or touch of the
    // machine ends it. False when it was closed before.
    bool Close(std::chrono::steady_clock::time_point now);
    bool IsClosed() const { return closed_.load(); }
    bool WaitingForKey() const { return waiting_for_key_.load(); }
    // Closed more than kCloseGrace before now, and the program has not ended
    // for it: it runs without touching the machine.
    bool CloseIgnored(std::chrono::steady_clock::time_point now) const;

private:
    void WakeDisplay();
    void WakeProgram();

    const std::function<void()> wake_display_;
    int wake_pipe_[2] = {-1, -1};  // the window's word to the program: a key, a Ctrl-C, the close
    TerminalKeyboard* terminal_ = nullptr;  // the program's thread only

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable started_cv_;
    bool started_ = false;
    std::string start_error_;
    bool stop_ = false;
    bool want_window_ = false;
    std::string title_;
    double refresh_hz_ = k449LineRefreshHz;
    std::vector<uint32_t> posted_;
    int posted_w_ = 0, posted_h_ = 0;
    uint64_t posted_seq_ = 0;
    std::deque<KeyEvent> keys_;

    std::atomic<bool> closed_{false};
    std::atomic<bool> close_taken_{false};
    std::atomic<bool> break_{false};
    std::atomic<bool> waiting_for_key_{false};
    std::atomic<bool> wake_pending_{false};

    // The window's thread only.
    std::chrono::steady_clock::time_point closed_at_;
};

}  // namespace pc
