// Vertical retrace timing, the one place it is worked out: the input status
// port shows it to the program, and a live display takes its refresh there.
#pragma once

#include <cstdint>

#include "platform/hardware.h"

namespace pc {

// The retrace is the last 64 us of each refresh.
class RetraceTiming {
public:
    static constexpr uint64_t kRetraceUs = 64;
    // Horizontal blanking: the last 6 us of each 31.8 us line, to the microsecond.
    static constexpr uint64_t kLineUs = 32;
    static constexpr uint64_t kLineBlankUs = 6;

    explicit RetraceTiming(double refresh_hz) : frame_us_(static_cast<uint64_t>(1e6 / refresh_hz)) {}

    uint64_t frame_us() const { return frame_us_; }
    bool InRetrace(uint64_t t_us) const { return t_us % frame_us_ >= frame_us_ - kRetraceUs; }
    bool InBlanking(uint64_t t_us) const {
        return InRetrace(t_us) || (t_us % frame_us_) % kLineUs >= kLineUs - kLineBlankUs;
    }
    // Retraces begun at or before t.
    uint64_t RetracesBy(uint64_t t_us) const { return (t_us + kRetraceUs) / frame_us_; }
    // The start of the first retrace after now.
    uint64_t NextRetraceUs(uint64_t now_us) const {
        uint64_t start = now_us / frame_us_ * frame_us_ + frame_us_ - kRetraceUs;
        if (start <= now_us) start += frame_us_;
        return start;
    }

private:
    uint64_t frame_us_;
};

// The input status port (3DAh) as polled: bit 3 retrace, bit 0 blanking. A
// retrace that began since the previous poll shows on this one even when it
// has already ended, so a program that lost the processor for part of a refresh
// still sees each refresh's retrace, as it would have had the PC to itself.
class InputStatus {
public:
    uint8_t Poll(uint64_t t_us, double refresh_hz) {
        const RetraceTiming timing(refresh_hz);
        const uint64_t retraces = timing.RetracesBy(t_us);
        const bool missed = retraces > retraces_seen_ && !timing.InRetrace(t_us);
        retraces_seen_ = retraces;
        const bool retrace = missed || timing.InRetrace(t_us);
        const bool blank = retrace || timing.InBlanking(t_us);
        return static_cast<uint8_t>((retrace ? kStatusVerticalRetrace : 0) | (blank ? kStatusDisplayBlanking : 0));
    }

private:
    uint64_t retraces_seen_ = 0;
};

}  // namespace pc
