// The program's own clock in a live front end (the window, the page): the
// wall's time, stood still while paused and slowed at a lower speed. The
// status port and the refreshes follow it, so what a program computes from
// its retraces is the same at every speed; only the wall time it takes grows.
// All inline: the window's module runs on the program's platform without
// linking it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/devices/adapter.h"
#include "platform/devices/retrace.h"

namespace pc {

// The speeds a person can pick: the program's time goes at 1/slowdown of the wall's.
inline constexpr int kClockSlowdowns[] = {1, 4, 16};
inline bool IsClockSlowdown(int slowdown) {
    return std::find(std::begin(kClockSlowdowns), std::end(kClockSlowdowns), slowdown) != std::end(kClockSlowdowns);
}

class ProgramClock final : public RetraceClock {
public:
    // The wall's microseconds from any start.
    using WallSource = uint64_t (*)();
    static uint64_t SteadyWallUs() {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }

    explicit ProgramClock(WallSource wall = SteadyWallUs) : wall_(wall), base_wall_us_(wall()) {}

    // The program's thread reads it and, in a window, the display's too: under the lock.
    uint64_t OnStatusPoll() override { return NowUs(); }
    // Microseconds of the program's time since the run started.
    uint64_t NowUs() override {
        const std::lock_guard lock(mutex_);
        return NowLocked();
    }
    // The wall's microseconds until the program's time reaches T_US; nullopt while it stands still.
    std::optional<uint64_t> WallUsUntil(uint64_t t_us) {
        const std::lock_guard lock(mutex_);
        const uint64_t now = NowLocked();
        if (t_us <= now) return 0;
        if (paused_) return std::nullopt;
        return (t_us - now) * static_cast<uint64_t>(slowdown_);
    }

    // Without the lock: a front end asks at every port read. A step's end
    // shows once the program's time has been read there.
    bool Paused() const { return paused_.load(std::memory_order_relaxed); }
    void Pause() { Set(true, std::nullopt); }
    void Resume() { Set(false, std::nullopt); }
    // Goes on to the start of the next retrace and stands there: one refresh more.
    void StepRefresh(const RetraceTiming& timing) {
        const std::lock_guard lock(mutex_);
        Rebase();
        step_end_us_ = timing.NextRetraceUs(base_us_);
        paused_ = false;
    }

    int Slowdown() {
        const std::lock_guard lock(mutex_);
        return slowdown_;
    }
    // One of kClockSlowdowns; any other is not taken.
    bool SetSlowdown(int slowdown) {
        if (!IsClockSlowdown(slowdown)) return false;
        const std::lock_guard lock(mutex_);
        Rebase();
        slowdown_ = slowdown;
        return true;
    }

private:
    // The program's time now; reaching a step's end pauses it there.
    uint64_t NowLocked() {
        if (paused_) return base_us_;
        const uint64_t now = base_us_ + (wall_() - base_wall_us_) / static_cast<uint64_t>(slowdown_);
        if (!step_end_us_ || now < *step_end_us_) return now;
        base_us_ = *step_end_us_;
        step_end_us_.reset();
        paused_ = true;
        return base_us_;
    }
    // From now on the program's time is counted from here.
    void Rebase() {
        base_us_ = NowLocked();
        base_wall_us_ = wall_();
    }
    void Set(bool paused, std::optional<uint64_t> step_end_us) {
        const std::lock_guard lock(mutex_);
        Rebase();
        paused_ = paused;
        step_end_us_ = step_end_us;
    }

    std::mutex mutex_;
    const WallSource wall_;
    uint64_t base_wall_us_;
    uint64_t base_us_ = 0;  // the program's time at base_wall_us_
    int slowdown_ = 1;
    std::atomic<bool> paused_ = false;  // written under the lock
    std::optional<uint64_t> step_end_us_;
};

}  // namespace pc
