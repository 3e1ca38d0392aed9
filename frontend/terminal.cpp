#include "frontend/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace pc {
namespace {

using key::kEsc;
// How long the terminal may stay silent inside an escape sequence.
constexpr int kSequenceGapMs = 50;
constexpr size_t kLongestSequence = 16;

KeyEvent PlainKey(uint8_t byte) {
    switch (byte) {
        case 127: return KeyEvent::Char(key::kBackspace);  // most terminals send DEL for Backspace
        case '\n': return KeyEvent::Char(key::kEnter);
        case 3: return KeyEvent::Break();
        default: return KeyEvent::Char(byte);
    }
}

// Keys that CSI and SS3 sequences both end with a letter for.
uint8_t LetterScanCode(uint8_t final) {
    switch (final) {
        case 'A': return scan::kUp;
        case 'B': return scan::kDown;
        case 'C': return scan::kRight;
        case 'D': return scan::kLeft;
        case 'H': return scan::kHome;
        case 'F': return scan::kEnd;
        case 'P': return scan::kF1;  // F1 to F4, also with a modifier: ESC [ 1 ; 2 P
        case 'Q': return scan::kF1 + 1;
        case 'R': return scan::kF1 + 2;
        case 'S': return scan::kF1 + 3;
        default: return 0;
    }
}

// The scan code for a CSI sequence "ESC [ params final", 0 when unknown.
uint8_t CsiScanCode(const std::string& params, uint8_t final) {
    if (!params.empty() && params[0] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        return (final >= 'A' && final <= 'E') ? static_cast<uint8_t>(scan::kF1 + (final - 'A')) : 0;
    }
    if (final == 'Z') return scan::kShiftTab;
    if (final != '~') return LetterScanCode(final);
    const int n = std::atoi(params.c_str());  // the first parameter; modifiers after ';' do not change the key
    switch (n) {
        case 1: case 7: return scan::kHome;
        case 2: return scan::kIns;
        case 3: return scan::kDel;
        case 4: case 8: return scan::kEnd;
        case 5: return scan::kPgUp;
        case 6: return scan::kPgDn;
        case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(scan::kF1 + (n - 11));  // F1-F5
        case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(scan::kF1 + 5 + (n - 17));  // F6-F10
        default: return 0;
    }
}

// Keypad Enter (ESC O M) is the caller's: it gives 0 here like any unknown key.
uint8_t Ss3ScanCode(uint8_t final) { return LetterScanCode(final); }

// ---- The terminal's settings and the signals that must put them back ----

struct termios g_saved_mode;
struct termios g_raw_mode;
volatile sig_atomic_t g_raw = 0;
std::atomic<int> g_break{0};
int g_break_pipe[2] = {-1, -1};
struct sigaction g_old_actions[NSIG];
bool g_handled[NSIG] = {};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void RestoreTerminal() {
    if (g_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
        g_raw = 0;
    }
}

void OnSignal(int sig);

void Install(int sig) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read wakes up
    ::sigaction(sig, &action, nullptr);
}

// Only async-signal-safe calls here.
void OnSignal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGINT && g_break.exchange(1) == 0) {
        // The first Ctrl-C is the PC's Ctrl-Break: the next key read ends the program.
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(g_break_pipe[1], &byte, 1);
        errno = saved_errno;
        return;
    }
    if (sig == SIGTSTP) {
        // Stopped with the terminal as the shell expects it, raw again on continuing.
        RestoreTerminal();
        ::signal(SIGTSTP, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(SIGTSTP);
        Install(SIGTSTP);
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) == 0) g_raw = 1;
        errno = saved_errno;
        return;
    }
    RestoreTerminal();
    ::sigaction(sig, &g_old_actions[sig], nullptr);
    // A fault repeats when the handler returns, now with the old action; others are sent again.
    if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL) ::raise(sig);
    errno = saved_errno;
}

bool EnterRawMode() {
    if (::tcgetattr(STDIN_FILENO, &g_saved_mode) != 0) return false;
    g_raw_mode = g_saved_mode;
    // Keys one at a time, unechoed, Enter as CR; Ctrl-C still signals, output unchanged.
    g_raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    g_raw_mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    g_raw_mode.c_cc[VMIN] = 1;
    g_raw_mode.c_cc[VTIME] = 0;
    if (g_break_pipe[0] < 0 && ::pipe2(g_break_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    static bool at_exit = false;
    if (!at_exit) {
        std::atexit(RestoreTerminal);
        at_exit = true;
    }
    for (int sig : kSignals) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup): keep it so
        if (!g_handled[sig]) g_old_actions[sig] = old;
        g_handled[sig] = true;
        Install(sig);
    }
    // Marked raw before the change, so that a signal landing just after it
    // still puts the terminal back (restoring a terminal that is not raw yet
    // changes nothing).
    g_raw = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) != 0) {
        g_raw = 0;
        return false;
    }
    return true;
}

void LeaveRawMode() {
    RestoreTerminal();
    for (int sig : kSignals) {
        if (g_handled[sig]) ::sigaction(sig, &g_old_actions[sig], nullptr);
        g_handled[sig] = false;
    }
}

void DrainPipe(int fd) {
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

void TerminalKeyDecoder::Feed(uint8_t byte, std::vector<KeyEvent>* keys) {
    if (held_.empty()) {
        if (byte == kEsc) {
            held_.push_back(byte);
        } else {
            keys->push_back(PlainKey(byte));
        }
        return;
    }
    held_.push_back(byte);
    if (held_.size() == 2) {
        if (byte == '[' || byte == 'O') return;
        held_.clear();
        if (byte == kEsc) {
            keys->push_back(KeyEvent::Char(kEsc));
            held_.push_back(kEsc);
        } else if (const uint8_t scan = AltScanCode(static_cast<char>(byte)); scan != 0) {
            keys->push_back(KeyEvent::Extended(scan));  // the terminal's Meta prefix is Alt
        } else {
            keys->push_back(KeyEvent::Char(kEsc));
            keys->push_back(PlainKey(byte));
        }
        return;
    }
    if (held_[1] == 'O') {
        held_.clear();
        if (byte == 'M') {
            keys->push_back(KeyEvent::Char(key::kEnter));
        } else if (const uint8_t scan = Ss3ScanCode(byte); scan != 0) {
            keys->push_back(KeyEvent::Extended(scan));
        }
        return;
    }
    // CSI: parameter bytes, then one final byte.
    const bool linux_fkey = held_.size() == 3 && byte == '[';
    if ((byte >= 0x30 && byte <= 0x3F) || linux_fkey) {
        if (held_.size() > kLongestSequence) {
            held_.pop_back();  // nothing a keyboard sends is this long: dropped at its end
            overlong_ = true;
        }
        return;
    }
    const std::string params(held_.begin() + 2, held_.end() - 1);
    held_.clear();
    if (std::exchange(overlong_, false)) return;
    if (const uint8_t scan = CsiScanCode(params, byte); scan != 0) keys->push_back(KeyEvent::Extended(scan));
}

void TerminalKeyDecoder::Flush(std::vector<KeyEvent>* keys) {
    if (held_.size() == 1) {
        keys->push_back(KeyEvent::Char(kEsc));
    } else if (held_.size() == 2) {
        if (held_[1] == 'O') {
            keys->push_back(KeyEvent::Extended(AltScanCode('O')));
        } else {
            keys->push_back(KeyEvent::Char(kEsc));
            keys->push_back(KeyEvent::Char('['));
        }
    }
    held_.clear();  // a sequence cut short is dropped
    overlong_ = false;
}

void RestoreTerminalNow() { RestoreTerminal(); }

std::unique_ptr<TerminalKeyboard> TerminalKeyboard::Open() {
    if (!::isatty(STDIN_FILENO)) return nullptr;
    if (!EnterRawMode()) {
        LeaveRawMode();
        return nullptr;
    }
    return std::unique_ptr<TerminalKeyboard>(new TerminalKeyboard());
}

TerminalKeyboard::~TerminalKeyboard() { LeaveRawMode(); }

int TerminalKeyboard::BreakFd() const { return g_break_pipe[0]; }

bool TerminalKeyboard::TakeBreak() {
    DrainPipe(g_break_pipe[0]);
    return g_break.exchange(0) != 0;
}

std::optional<KeyEvent> TerminalKeyboard::Read(int wake_fd, bool* woken) {
    *woken = false;
    std::vector<KeyEvent> keys;
    for (;;) {
        if (TakeBreak()) return KeyEvent::Break();
        if (!ready_.empty()) {
            const KeyEvent key = ready_.front();
            ready_.pop_front();
            return key;
        }
        if (at_end_) return std::nullopt;
        struct pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {g_break_pipe[0], POLLIN, 0}, {wake_fd, POLLIN, 0}};
        const int n = ::poll(fds, wake_fd >= 0 ? 3 : 2, decoder_.Pending() ? kSequenceGapMs : -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            at_end_ = true;
            continue;
        }
        keys.clear();
        if (n == 0) {
            decoder_.Flush(&keys);
        } else if (wake_fd >= 0 && fds[2].revents != 0) {
            *woken = true;
            return std::nullopt;
        } else if (fds[0].revents != 0) {
            uint8_t buffer[64];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                decoder_.Flush(&keys);
                at_end_ = true;
            }
            for (ssize_t i = 0; i < got; ++i) decoder_.Feed(buffer[i], &keys);
        }
        ready_.insert(ready_.end(), keys.begin(), keys.end());
    }
}

}  // namespace pc
