#include "launcher/signals.h"

#include <cassert>
#include <cerrno>

namespace launcher {
namespace {

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free,
              "the handler reads them");

constexpr int kForwarded[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The forwarder's children, for the handler.
std::atomic<std::atomic<pid_t>*> g_children{nullptr};
std::atomic<size_t> g_child_places{0};
std::atomic<int> g_pending{0};  // a signal that came while no child was there

void PassOn(int signal_number) {
    const int saved_errno = errno;
    bool passed = false;
    const size_t places = g_child_places.load();
    std::atomic<pid_t>* children = g_children.load();
    for (size_t i = 0; children && i < places; ++i) {
        if (const pid_t pid = children[i].load(); pid > 0) {
            ::kill(pid, signal_number);
            passed = true;
        }
    }
    if (!passed) g_pending = signal_number;
    errno = saved_errno;
}

}  // namespace

HeldSignals::HeldSignals(std::initializer_list<int> signals, void (*handler)(int)) {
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
      ignored_({SIGINT, SIGQUIT}, SIG_IGN),
      passed_on_({SIGTERM, SIGHUP}, PassOn) {
    assert(g_children.load() == nullptr && "one forwarder at a time");
    g_pending = 0;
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
    while (i < most_children_ && children_[i].load() != 0) ++i;
    assert(i < most_children_ && "more children than the forwarder was made for");
    if (i == most_children_) return;
    children_[i] = pid;
    if (const int pending = g_pending.exchange(0); pending != 0) ::kill(pid, pending);
}

void SignalForwarder::Remove(pid_t pid) {
    for (size_t i = 0; i < most_children_; ++i) {
        if (children_[i].load() == pid) children_[i] = 0;
    }
}

sigset_t SignalForwarder::ChildDefaults() const {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : kForwarded) {
        if (!ignored_.WasIgnored(signal_number) && !passed_on_.WasIgnored(signal_number)) {
            sigaddset(&defaults, signal_number);
        }
    }
    return defaults;
}

}  // namespace launcher
