// A recording of what the monitor showed: an animated, lossless WebP file,
// one frame for each change of the picture, timed by the program's clock.
//
// The program's thread scans out, compares and finds the rectangle that
// changed; a few threads of their own encode each new picture once, and one
// more writes the frames into the file in the order shown, as they come
// (webp_animation.h), so a recording of any length holds only the frames on
// their way. The program waits for them only when kQueueBytes of frames wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/adapter.h"
#include "platform/outputs/output_file.h"
#include "platform/devices/retrace.h"
#include "platform/devices/scanout.h"
#include "platform/outputs/webp_animation.h"

namespace pc {

class Recorder {
public:
    // Frames on their way to the file, raw or encoded, before the program waits.
    static constexpr size_t kQueueBytes = size_t{64} << 20;
    // How long the last picture stands when nothing came after it.
    static constexpr uint32_t kLastFrameMinMs = 20;

    // A recording to PATH, an OutputFile: its folder made as needed, written
    // under a temporary name until complete; a device or a pipe gets it at
    // the end. Null with the reason when it cannot be.
    static std::unique_ptr<Recorder> Open(const std::string& path, std::string* error);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // What the monitor shows from at_us on (microseconds of the program's
    // time, never going back); null: text mode, a black frame.
    void Add(const Picture* picture, uint64_t at_us);
    // The adapter's picture as it stands.
    void AddFrom(const Adapter& adapter, uint64_t at_us);
    // Ends the recording at end_us and completes the file; false with the
    // reason when it is lost (then no file stands under its name).
    bool Finish(uint64_t end_us, std::string* error);

    // The recording's clock: headless the status port's clock, which is
    // virtual, and a pause for each key; from GoLive on, real time, and the
    // live view adds what it shows.
    uint64_t NowUs(const Adapter& adapter) const {
        if (!live_) return adapter.StatusPollUs() + pause_us_;
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                 live_origin_);
        return live_base_us_ + static_cast<uint64_t>(since.count());
    }
    // The adapter's picture now.
    void AddNow(const Adapter& adapter) { AddFrom(adapter, NowUs(adapter)); }
    // A frame at each retrace start of the status port's clock, as the monitor shows one.
    void OnStatusPoll(const Adapter& adapter) {
        if (adapter.StatusPollUs() < next_retrace_us_) return;
        AddNow(adapter);
        next_retrace_us_ = RetraceTiming(adapter.RefreshHz()).NextRetraceUs(adapter.StatusPollUs());
    }
    // Headless, the picture before a key stands for the key's pause.
    void PauseForKey(int ms) {
        if (!live_) pause_us_ += static_cast<uint64_t>(ms) * 1000;
    }
    void GoLive(const Adapter& adapter) {
        if (live_) return;
        live_base_us_ = NowUs(adapter);
        live_origin_ = std::chrono::steady_clock::now();
        live_ = true;
        next_retrace_us_ = 0;  // the status port follows the live view's clock from now on
    }
    // What the live view shows now; null: text mode.
    void AddShown(const Picture* picture, const Adapter& adapter) {
        if (live_) Add(picture, NowUs(adapter));
    }
    // Finish at the clock's now, the adapter's picture last.
    bool FinishNow(const Adapter& adapter, std::string* error) {
        AddNow(adapter);
        return Finish(NowUs(adapter), error);
    }

    // From now on each picture is enlarged to the monitor's 4:3 (EnlargedToAspect).
    void EnlargeToAspect() { enlarge_ = true; }

    const std::string& path() const { return path_; }
    // Pictures handed to the encoder so far: one for each change.
    uint64_t FramesQueued() const { return frames_queued_; }

private:
    struct Refresh {
        std::vector<uint8_t> rgb;  // empty: text mode
        int width = 0, height = 0;
        uint32_t ms = 0;

        static Refresh Of(int w, int h, uint32_t ms) {
            Refresh f;
            f.width = w;
            f.height = h;
            f.ms = ms;
            return f;
        }
    };
    struct Job;
    struct Slot;

    Recorder(std::string path, OutputFile file, int scratch_fd);
    void Settle(Refresh refresh);
    void SettleShown(const Picture& picture, uint64_t at_us);
    void Queue(Refresh refresh);
    void Encode();
    void Write();
    void Fail(const std::string& why);
    void StopThreads();

    const std::string path_;
    OutputFile file_;
    const int scratch_fd_;  // the file being made when file_ is a device or a pipe; else -1
    bool finished_ = false;
    bool enlarge_ = false;

    // The clock.
    bool live_ = false;
    uint64_t next_retrace_us_ = 0;  // the status clock's next retrace start
    uint64_t pause_us_ = 0;         // the keys' pauses so far
    uint64_t live_base_us_ = 0;
    std::chrono::steady_clock::time_point live_origin_;

    // The program's thread.
    Picture scratch_, last_picture_;
    bool have_last_ = false, last_text_ = false;
    Refresh pending_;  // the picture of the latest moment, until a later one comes
    bool have_pending_ = false;
    Refresh before_text_;  // the picture that text mode replaced in the same millisecond
    bool have_before_text_ = false;
    std::vector<uint8_t> queued_rgb_;  // the last picture handed on
    std::vector<uint8_t> spare_rgb_;   // the one before, its room for the next picture
    int queued_w_ = 0, queued_h_ = 0;
    bool queued_any_ = false;
    int canvas_w_ = 0, canvas_h_ = 0;  // the largest picture so far
    uint64_t frames_queued_ = 0;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> jobs_;  // for the encoders
    std::deque<Slot> slots_;                 // every frame not yet written, in the order shown
    uint64_t first_slot_ = 0;                // the frame number of slots_.front()
    size_t slot_bytes_ = 0;                  // what the slots' frames hold, raw or encoded
    uint32_t end_ms_ = 0;
    bool finishing_ = false, stopping_ = false;
    std::string error_;
    std::atomic<bool> failed_{false};  // read without the lock: a lost recording takes no more frames

    // The writer's thread.
    AnimationWriter writer_;

    std::vector<std::thread> encoders_;
    std::thread writer_thread_;
};

}  // namespace pc
