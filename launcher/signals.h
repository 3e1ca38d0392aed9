// The launcher's signal handlers, set for a while: what it does with a
// signal while a child runs, or while it writes something it must not leave
// half done. Each puts back the actions it found when it goes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace launcher {

// HANDLER (or SIG_IGN) for SIGNALS while it lives.
class HeldSignals {
public:
    HeldSignals(const std::vector<int>& signals, void (*handler)(int));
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
// Under StopSignals all four are passed on. One at a time; its children may
// be added and removed from several threads.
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
    // Sends SIGNAL to each child it has now.
    void Send(int signal_number);
    // The signals a child takes at their defaults: the four, but for those
    // the launcher was started ignoring (a shell's background job has Ctrl-C
    // ignored, and so should its children).
    sigset_t ChildDefaults() const;

private:
    std::unique_ptr<std::atomic<pid_t>[]> children_;  // 0: a free place
    size_t most_children_;
    bool under_stop_;
    HeldSignals ignored_, passed_on_;
};

// While it lives, Ctrl-C, Ctrl-\, SIGTERM and SIGHUP end the launcher's
// command once it has removed what it did not finish (the demo's): each that
// comes is noted and passed on to the forwarder's children, Ctrl-C and
// Ctrl-\ sent to the launcher alone too; a child started after one came gets
// it at once. Those the launcher was started ignoring stay ignored. One at a
// time.
class StopSignals {
public:
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals();

    // The first of them that came, or was noted; 0: none.
    int Came() const;
    // Notes SIGNAL, when it is one of the four, as if it had come: a child it
    // ended ends the command too.
    void Note(int signal_number);

private:
    HeldSignals noted_;
};

}  // namespace launcher
