/*
 * Routes four signals between the launcher and its children, through globals because a plain
 * handler is given only the signal's number. SignalForwarder publishes its table of pids there,
 * PassOn sends to them, and a signal that finds no child waits in g_pending for Add. StopSignals
 * installs NoteStop, which also keeps the first signal in g_stop. It must be made before a
 * forwarder that is to work under it, and outlive it, since the forwarder reads g_under_stop once,
 * when constructed.
 */
#include "launcher/signals.h"

#include <algorithm>
#include <cassert>
#include <cerrno>

namespace launcher {
namespace {

// A handler may interrupt the very thread that is using an atomic; one built on a lock could then
// deadlock.
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handlers read them");

constexpr int kForwarded[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The forwarder's children, for the handler.
std::atomic<std::atomic<pid_t>*> g_children{nullptr};
std::atomic<size_t> g_child_places{0};
std::atomic<int> g_pending{0};  // a signal that came while no child was there
std::atomic<bool> g_under_stop{false};  // a StopSignals lives
std::atomic<int> g_stop{0};             // its first signal

// Runs as a signal handler, so it keeps to lock-free atomics and kill, which are
// async-signal-safe. errno is put back because the interrupted code may be about to read it.
void PassOn(int signal_number) {
    const int saved_errno = errno;
    bool passed = false;
    const size_t places = g_child_places.load();
    std::atomic<pid_t>* children = g_children.load();
    for (size_t i = 0; children && i < places; ++i) {
        // A free place holds 0, and kill with pid 0 would signal the launcher's whole process
        // group.
        if (const pid_t pid = children[i].load(); pid > 0) {
            ::kill(pid, signal_number);
            passed = true;
        }
    }
    if (!passed) g_pending = signal_number;
    errno = saved_errno;
}

void NoteStop(int signal_number) {
    int none = 0;
    // Succeeds only while g_stop is 0, so the first signal stays: SIGINT and then SIGTERM leaves
    // SIGINT.
    g_stop.compare_exchange_strong(none, signal_number);
    PassOn(signal_number);
}

// The signals a forwarder holds itself: none under StopSignals, whose handler passes them on.
std::vector<int> OwnSignals(const std::vector<int>& signals) { return g_under_stop ? std::vector<int>{} : signals; }

bool IgnoredNow(int signal_number) {
    struct sigaction now {};
    ::sigaction(signal_number, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

// The four, but for those ignored now; nothing noted yet.
std::vector<int> FreshStop() {
    // This runs before noted_ installs its handlers; cleared any later, g_stop could lose a signal
    // that had just come.
    g_stop = 0;
    std::vector<int> signals;
    for (const int signal_number : kForwarded) {
        if (!IgnoredNow(signal_number)) signals.push_back(signal_number);
    }
    return signals;
}

}  // namespace

HeldSignals::HeldSignals(const std::vector<int>& signals, void (*handler)(int)) {
    // The flags stay 0, without SA_RESTART, so a blocking call that a handler interrupts can fail
    // with EINTR.
    struct sigaction action {};
    action.sa_handler = handler;
    before_.reserve(signals.size());
    for (const int signal_number : signals) {
        before_.push_back({signal_number, {}});
        ::sigaction(signal_number, &action, &before_.back().second);
    }
}

HeldSignals::~HeldSignals() {
    for (const auto& [signal_number, action] : before_) ::sigaction(signal_number, &action, nullptr);
}

bool HeldSignals::WasIgnored(int signal_number) const {
    for (const auto& [held, action] : before_) {
        if (held == signal_number) return action.sa_handler == SIG_IGN;
    }
    return false;
}

SignalForwarder::SignalForwarder(size_t most_children)
    : children_(std::make_unique<std::atomic<pid_t>[]>(most_children)),
      most_children_(most_children),
      under_stop_(g_under_stop),
      ignored_(OwnSignals({SIGINT, SIGQUIT}), SIG_IGN),
      passed_on_(OwnSignals({SIGTERM, SIGHUP}), PassOn) {
    assert(g_children.load() == nullptr && "one forwarder at a time");
    g_pending = 0;
    // The pointer goes in before the count: a handler running between the two sees no places and
    // touches nothing. The destructor undoes them in reverse, before children_ is freed.
    g_children = children_.get();
    g_child_places = most_children_;
}

SignalForwarder::~SignalForwarder() {
    g_child_places = 0;
    g_children = nullptr;
    g_pending = 0;
}

void SignalForwarder::Add(pid_t pid) {
    size_t i = 0;
    // A failed exchange writes the place's pid into free, so it is set back to 0 for each try. The
    // exchange lets several threads claim places without a lock.
    for (pid_t free = 0; i < most_children_ && !children_[i].compare_exchange_strong(free, pid); free = 0) ++i;
    assert(i < most_children_ && "more children than the forwarder was made for");
    if (i == most_children_) return;
    // Read only after the pid is in the table, so a signal that comes meanwhile reaches the child
    // through PassOn. exchange hands a waiting signal to one child alone; g_stop is not cleared,
    // so under StopSignals later children get it too.
    int pending = g_pending.exchange(0);
    if (pending == 0 && under_stop_) pending = g_stop;
    if (pending != 0) ::kill(pid, pending);
}

void SignalForwarder::Remove(pid_t pid) {
    for (size_t i = 0; i < most_children_; ++i) {
        if (children_[i].load() == pid) children_[i] = 0;
    }
}

void SignalForwarder::Send(int signal_number) {
    for (size_t i = 0; i < most_children_; ++i) {
        if (const pid_t pid = children_[i].load(); pid > 0) ::kill(pid, signal_number);
    }
}

// Without StopSignals the forwarder has itself set SIGINT and SIGQUIT to ignored, so the current
// action cannot tell how the launcher was started; the saved actions can.
sigset_t SignalForwarder::ChildDefaults() const {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : kForwarded) {
        // Under StopSignals those the launcher was started ignoring are ignored still.
        const bool ignored = under_stop_ ? IgnoredNow(signal_number)
                                         : ignored_.WasIgnored(signal_number) || passed_on_.WasIgnored(signal_number);
        if (!ignored) sigaddset(&defaults, signal_number);
    }
    return defaults;
}

StopSignals::StopSignals() : noted_(FreshStop(), NoteStop) {
    assert(!g_under_stop && "one at a time");
    g_under_stop = true;
}

StopSignals::~StopSignals() { g_under_stop = false; }

int StopSignals::Came() const { return g_stop; }

void StopSignals::Note(int signal_number) {
    int none = 0;
    if (std::find(std::begin(kForwarded), std::end(kForwarded), signal_number) != std::end(kForwarded)) {
        g_stop.compare_exchange_strong(none, signal_number);
    }
}

}  // namespace launcher
