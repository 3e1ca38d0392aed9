// The launcher's signal handlers, set for a while: what it does with a
// signal while a child runs, or while it writes something it must not leave
// half done. Each puts back the actions it found when it goes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace launcher {

// HANDLER (or SIG_IGN) for SIGNALS while it lives.
class HeldSignals {
public:
    HeldSignals(std::initializer_list<int> signals, void (*handler)(int));
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals();
    // True when SIGNAL is one of these and was ignored before.
    bool WasIgnored(int signal_number) const;

private:
    std::vector<std::pair<int, struct sigaction>> before_;
};

// While the launcher's children run: Ctrl-C and Ctrl-\ are theirs alone (the
// terminal sends them to the launcher too, which ignores them), and a
// SIGTERM or SIGHUP sent to the launcher is passed on to each child added.
// One at a time.
class SignalForwarder {
public:
    // MOST_CHILDREN: how many may be added at once.
    explicit SignalForwarder(size_t most_children = 1);
    SignalForwarder(const SignalForwarder&) = delete;
    SignalForwarder& operator=(const SignalForwarder&) = delete;
    ~SignalForwarder();

    // Passes the signals on to PID from now on, and the one that came while
    // no child was there.
    void Add(pid_t pid);
    void Remove(pid_t pid);
    // The signals a child takes at their defaults: the four, but for those
    // the launcher was started ignoring (a shell's background job has Ctrl-C
    // ignored, and so should its children).
    sigset_t ChildDefaults() const;

private:
    std::unique_ptr<std::atomic<pid_t>[]> children_;  // 0: a free place
    size_t most_children_;
    HeldSignals ignored_, passed_on_;
};

}  // namespace launcher
