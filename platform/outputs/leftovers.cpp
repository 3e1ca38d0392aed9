/*
 * Keeps the paths a signal has to clean up in a fixed table that a handler can read without
 * locking or allocating. A noted path is copied into a claimed slot and then published by the
 * slot's state; forgetting it only frees the slot. The handler walks the table, removes what it
 * finds and raises the signal again at its default action. Code that makes or renames a file
 * blocks the signals around that step, so the table and the disk agree whenever the handler runs.
 */
#include "platform/outputs/leftovers.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace pc {
namespace {

// kTaking covers the time a path is being copied in: the slot is no longer free to others, and the
// handler passes over it, so it never reads half a name.
enum SlotState : int { kFree, kTaking, kFile, kFolder };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// A run's outputs are a shot, the trace and the recording, each with the
// folders made for it: room for deep new folders too.
constexpr int kSlots = 64;
Slot g_slots[kSlots];

sigset_t EndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
    return set;
}

// Only async-signal-safe calls here.
void RemoveLeftoversAndEnd(int signal_number) {
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kFile) ::unlink(slot.path);
    }
    // Innermost first: each pass takes away the folders the one before emptied.
    for (bool removed = true; removed;) {
        removed = false;
        for (Slot& slot : g_slots) {
            // rmdir refuses a folder that still holds anything. With "a" in slot 0 and "a/b" in
            // slot 1, the first pass removes a/b, the second a, and the third removes nothing and
            // ends the loop.
            if (slot.state.load(std::memory_order_acquire) == kFolder && ::rmdir(slot.path) == 0) {
                slot.state.store(kFree, std::memory_order_release);
                removed = true;
            }
        }
    }
    ::signal(signal_number, SIG_DFL);
    // A signal is blocked while its own handler runs, so it is unblocked here for raise to take
    // effect at once.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal_number);
}

}  // namespace

int NoteLeftover(const std::string& path, bool folder) {
    // The longest path taken is PATH_MAX - 1 bytes, which leaves room for the closing null.
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kTaking, std::memory_order_acq_rel)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // The release store comes after the copy and pairs with the handler's acquire load:
        // whoever sees kFile or kFolder sees the whole path.
        slot.state.store(folder ? kFolder : kFile, std::memory_order_release);
        return i;
    }
    return -1;
}

void ForgetLeftover(int number) {
    // The -1 of a path that was not noted is ignored, so callers can pass back any number they
    // got.
    if (number >= 0 && number < kSlots) g_slots[number].state.store(kFree, std::memory_order_release);
}

void RemoveLeftoversOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveLeftoversAndEnd;
    action.sa_mask = EndingSignalSet();  // one removal at a time
    for (const int signal_number : kEndingSignals) {
        struct sigaction before {};
        ::sigaction(signal_number, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup): keep it so
        ::sigaction(signal_number, &action, nullptr);
    }
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t ending = EndingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

int EndingSignalsHeld::Take() const {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (const int signal_number : kEndingSignals) {
        if (!sigismember(&pending, signal_number) || sigismember(&before_, signal_number)) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal_number);
        // A zero timeout makes this a poll: if another thread has taken the signal since
        // sigpending, it returns at once instead of waiting.
        const timespec now{};
        if (::sigtimedwait(&one, nullptr, &now) == signal_number) return signal_number;
    }
    return 0;
}

}  // namespace pc
