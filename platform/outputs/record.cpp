#include "platform/outputs/record.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/outputs/leftovers.h"
#include "platform/outputs/output_file.h"
#include "platform/outputs/png.h"

namespace pc {
namespace {

// Encoders at most: a fade changes every pixel of every frame.
constexpr unsigned kMaxEncoders = 4;
// Nothing but text mode is one black frame of the 320 x 200 mode.
constexpr int kTextOnlyWidth = 320, kTextOnlyHeight = 200;

// The cores this process may run on, which a pinned run has fewer of than the machine.
unsigned CoresToUse() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

uint32_t Milliseconds(uint64_t us) { return static_cast<uint32_t>(std::min<uint64_t>((us + 500) / 1000, UINT32_MAX)); }

bool WriteAll(int fd, const uint8_t* bytes, size_t size, std::string* error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The finished file from its scratch file to the device or pipe it is for.
bool CopyOut(int from, int to, std::string* error) {
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(n), error)) return false;
        at += n;
    }
}

// Same size and the same pixels and palette: the monitor shows the same.
bool SamePicture(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.indexed != b.indexed || a.pixels != b.pixels) return false;
    return !a.indexed || std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

size_t RgbBytes(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 3; }

// The first and the last byte where A and B differ, N if none: eight bytes
// a step, as a line drawn changes a few pixels of each row it crosses.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
    }
    for (; i < n; ++i) {
        if (a[i] != b[i]) return i;
    }
    return n;
}
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = n;
    for (; i >= 8; i -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i - 8, 8);
        std::memcpy(&y, b + i - 8, 8);
        if (x != y) return i - 1 - static_cast<size_t>(std::countl_zero(x ^ y) / 8);
    }
    while (i-- > 0) {
        if (a[i] != b[i]) return i;
    }
    return n;
}

// A part's pixels: every pixel of a picture is opaque, so transparency
// stands for no change whatever colour the change is.
constexpr uint32_t kTransparent = 0;
uint32_t OpaqueArgb(const uint8_t* rgb) {
    return 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

}  // namespace

// A frame for an encoder: w x h of black, of rgb, or of the changes.
struct Recorder::Job {
    uint64_t frame = 0;  // its number in the order shown
    bool black = false;  // text mode
    std::vector<uint8_t> rgb;      // a whole picture on the canvas
    std::vector<uint32_t> changes;  // a part: what changed opaque, the rest transparent
    int w = 0, h = 0;
};

// A frame from its queueing until it is in the file.
struct Recorder::Slot {
    AnimationFrame frame;  // its webp once encoded
    uint32_t ms = 0;
    size_t bytes = 0;  // what it holds: its picture until encoded, then its encoding
    bool encoded = false;
};

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, std::string* error) {
    OutputFile file;
    if (!file.Open(path, ".part", error)) return nullptr;
    // The file's sizes come last, and a device or a pipe cannot go back to
    // them: it gets the file whole from a scratch file at the end.
    const int scratch = file.InPlace() ? OpenScratchFile(error) : -1;
    if (file.InPlace() && scratch < 0) return nullptr;
    return std::unique_ptr<Recorder>(new Recorder(path, std::move(file), scratch));
}

Recorder::Recorder(std::string path, OutputFile file, int scratch_fd)
    : path_(std::move(path)), file_(std::move(file)), scratch_fd_(scratch_fd),
      writer_(scratch_fd >= 0 ? scratch_fd : file_.fd()) {
    const unsigned encoders = std::clamp(CoresToUse(), 1u, kMaxEncoders);
    // The threads leave the ending signals to the program's, which notes the leftovers.
    const EndingSignalsHeld held;
    for (unsigned i = 0; i < encoders; ++i) encoders_.emplace_back(&Recorder::Encode, this);
    writer_thread_ = std::thread(&Recorder::Write, this);
}

Recorder::~Recorder() {
    if (finished_) return;
    // Not finished: the run never got going, so no recording stands (file_ goes with it).
    StopThreads();
    if (scratch_fd_ >= 0) ::close(scratch_fd_);
}

void Recorder::AddFrom(const Adapter& adapter, uint64_t at_us) {
    if (!Scanout(adapter, scratch_)) {
        Add(nullptr, at_us);
        return;
    }
    if (have_last_ && !last_text_ && SamePicture(scratch_, last_picture_)) return;
    std::swap(scratch_, last_picture_);
    have_last_ = true;
    last_text_ = false;
    SettleShown(last_picture_, at_us);
}

// A new picture as it goes into the file.
void Recorder::SettleShown(const Picture& picture, uint64_t at_us) {
    const Picture* shown = &picture;
    Picture enlarged;
    if (enlarge_) {
        enlarged = EnlargedToAspect(picture);
        shown = &enlarged;
    }
    Refresh refresh = Refresh::Of(shown->width, shown->height, Milliseconds(at_us));
    refresh.rgb = std::move(spare_rgb_);
    PictureToRgb(*shown, refresh.rgb);
    Settle(std::move(refresh));
}

void Recorder::Add(const Picture* picture, uint64_t at_us) {
    if (picture == nullptr) {
        if (have_last_ && last_text_) return;
        have_last_ = last_text_ = true;
        Settle(Refresh::Of(0, 0, Milliseconds(at_us)));
        return;
    }
    if (have_last_ && !last_text_ && SamePicture(*picture, last_picture_)) return;
    last_picture_ = *picture;
    have_last_ = true;
    last_text_ = false;
    SettleShown(*picture, at_us);
}

// A picture stands for as long as the next one comes later; one that was
// replaced in the same millisecond was never seen.
void Recorder::Settle(Refresh refresh) {
    if (have_pending_ && pending_.ms != refresh.ms) {
        Queue(std::move(pending_));
        have_pending_ = false;
    }
    have_before_text_ = false;
    if (have_pending_ && refresh.rgb.empty() && !pending_.rgb.empty()) {
        // Kept in case the run ends here: then it is the last picture shown.
        before_text_ = std::move(pending_);
        have_before_text_ = true;
    }
    const bool same_as_queued = queued_any_ ? refresh.width == queued_w_ && refresh.height == queued_h_ &&
                                                  refresh.rgb == queued_rgb_
                                            : refresh.rgb.empty();  // text before any picture: nothing to show
    if (same_as_queued) {
        have_pending_ = false;
        return;
    }
    pending_ = std::move(refresh);
    have_pending_ = true;
}

void Recorder::Queue(Refresh refresh) {
    ++frames_queued_;
    if (failed_.load(std::memory_order_relaxed)) return;  // lost already: no work for nothing
    auto job = std::make_unique<Job>();
    Slot slot;
    slot.ms = refresh.ms;
    AnimationFrame& f = slot.frame;
    const int w = refresh.width, h = refresh.height;
    const bool same_size = queued_any_ && !queued_rgb_.empty() && w == queued_w_ && h == queued_h_;
    if (refresh.rgb.empty()) {
        f.kind = AnimationFrame::Kind::Text;
        job->black = true;
        job->w = canvas_w_;
        job->h = canvas_h_;
    } else if (!same_size) {
        // A new size: the whole canvas, the picture in its middle.
        f.kind = AnimationFrame::Kind::Whole;
        canvas_w_ = std::max(canvas_w_, w);
        canvas_h_ = std::max(canvas_h_, h);
        if (w == canvas_w_ && h == canvas_h_) {
            job->rgb = refresh.rgb;
        } else {
            job->rgb.assign(RgbBytes(canvas_w_, canvas_h_), 0);
            const int ox = CentredOffset(canvas_w_, w), oy = CentredOffset(canvas_h_, h);
            for (int y = 0; y < h; ++y) {
                std::memcpy(job->rgb.data() + (static_cast<size_t>(y + oy) * canvas_w_ + ox) * 3,
                            refresh.rgb.data() + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
            }
        }
        job->w = canvas_w_;
        job->h = canvas_h_;
    } else {
        // The pixels that changed in their bounding box, from an even corner,
        // opaque; the others transparent: the frame before shows through
        // them, and they cost almost nothing to encode.
        f.kind = AnimationFrame::Kind::Part;
        const size_t row_bytes = static_cast<size_t>(w) * 3;
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const uint8_t* a = refresh.rgb.data() + y * row_bytes;
            const uint8_t* b = queued_rgb_.data() + y * row_bytes;
            if (std::memcmp(a, b, row_bytes) == 0) continue;
            x0 = std::min(x0, static_cast<int>(FirstDifference(a, b, row_bytes) / 3));
            x1 = std::max(x1, static_cast<int>(LastDifference(a, b, row_bytes) / 3));
            y0 = std::min(y0, y);
            y1 = y;
        }
        x0 &= ~1;
        y0 &= ~1;
        job->w = x1 - x0 + 1;
        job->h = y1 - y0 + 1;
        job->changes.assign(static_cast<size_t>(job->w) * job->h, kTransparent);
        const size_t span = static_cast<size_t>(job->w) * 3;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* a = refresh.rgb.data() + y * row_bytes + x0 * 3;
            const uint8_t* b = queued_rgb_.data() + y * row_bytes + x0 * 3;
            uint32_t* out = job->changes.data() + static_cast<size_t>(y - y0) * job->w;
            for (size_t at = 0; at < span;) {
                const size_t pixel = (at + FirstDifference(a + at, b + at, span - at)) / 3;
                if (pixel * 3 >= span) break;
                out[pixel] = OpaqueArgb(a + pixel * 3);
                at = (pixel + 1) * 3;
            }
        }
        f.x = CentredOffset(canvas_w_, w) + x0;
        f.y = CentredOffset(canvas_h_, h) + y0;
    }
    f.canvas_w = canvas_w_;
    f.canvas_h = canvas_h_;
    f.picture_w = w;
    f.picture_h = h;
    queued_w_ = w;
    queued_h_ = h;
    queued_any_ = true;
    std::swap(spare_rgb_, queued_rgb_);
    queued_rgb_ = std::move(refresh.rgb);
    slot.bytes = job->black ? RgbBytes(job->w, job->h) : job->rgb.size() + job->changes.size() * sizeof(uint32_t);
    std::unique_lock lock(mutex_);
    // Too much on its way: the program waits for the encoders, as for a slow
    // disk. The last frame waits for the next one, this one, to know how long it stood.
    changed_.wait(lock, [&] { return slots_.size() <= 1 || slot_bytes_ + slot.bytes <= kQueueBytes || failed_; });
    job->frame = first_slot_ + slots_.size();
    slot_bytes_ += slot.bytes;
    slots_.push_back(std::move(slot));
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

void Recorder::Encode() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !jobs_.empty() || finishing_ || stopping_; });
            if (stopping_ || jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::vector<uint8_t> webp;
        std::string why;
        bool ok;
        if (job->black) {
            const std::vector<uint8_t> black(RgbBytes(job->w, job->h), 0);
            ok = EncodeLosslessRgb(black.data(), job->w * 3, job->w, job->h, &webp, &why);
        } else if (!job->changes.empty()) {
            ok = EncodeLosslessArgb(job->changes.data(), job->w, job->h, &webp, &why);
        } else {
            ok = EncodeLosslessRgb(job->rgb.data(), job->w * 3, job->w, job->h, &webp, &why);
        }
        job->rgb = {};
        job->changes = {};
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[job->frame - first_slot_];  // a slot stays until written, after its encoding
        slot_bytes_ = slot_bytes_ - slot.bytes + webp.size();
        slot.bytes = webp.size();
        slot.frame.webp = std::move(webp);
        slot.encoded = true;
        if (!ok) Fail(why);
        changed_.notify_all();
    }
}

void Recorder::Write() {
    for (;;) {
        Slot slot;
        {
            std::unique_lock lock(mutex_);
            // A frame goes in once encoded and once the next one tells how long it stood.
            changed_.wait(lock, [&] {
                return stopping_ || (slots_.empty() && finishing_) ||
                       (!slots_.empty() && slots_.front().encoded && (slots_.size() > 1 || finishing_));
            });
            if (stopping_ || slots_.empty()) return;
            slot = std::move(slots_.front());
            slots_.pop_front();
            ++first_slot_;
            const uint32_t next_ms =
                slots_.empty() ? std::max(end_ms_, slot.ms + kLastFrameMinMs) : slots_.front().ms;
            slot.frame.duration_ms = next_ms - slot.ms;
        }
        std::string why;
        const bool ok = failed_.load() || writer_.Add(slot.frame, &why);
        std::lock_guard lock(mutex_);
        slot_bytes_ -= slot.bytes;
        if (!ok) Fail(why);
        changed_.notify_all();
    }
}

// Under mutex_: the first reason stands.
void Recorder::Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    failed_ = true;
}

void Recorder::StopThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& encoder : encoders_) encoder.join();
    encoders_.clear();
    if (writer_thread_.joinable()) writer_thread_.join();
}

bool Recorder::Finish(uint64_t end_us, std::string* error) {
    if (finished_) return true;
    finished_ = true;
    const uint32_t end_ms = Milliseconds(end_us);
    // Text mode at the very end was never seen: the run is over, and the
    // picture it replaced is the last one shown.
    if (have_pending_ && pending_.rgb.empty() && pending_.ms >= end_ms) {
        have_pending_ = have_before_text_;
        if (have_before_text_) pending_ = std::move(before_text_);
    }
    if (have_pending_) {
        Queue(std::move(pending_));
        have_pending_ = false;
    }
    if (frames_queued_ == 0) {
        canvas_w_ = kTextOnlyWidth;
        canvas_h_ = kTextOnlyHeight;
        Queue(Refresh::Of(0, 0, 0));
    }
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        end_ms_ = end_ms;
    }
    changed_.notify_all();
    for (std::thread& encoder : encoders_) encoder.join();
    encoders_.clear();
    writer_thread_.join();
    bool ok = error_.empty() ? writer_.Finish(error) : (*error = error_, false);
    if (scratch_fd_ >= 0) {
        if (ok) ok = CopyOut(scratch_fd_, file_.fd(), error);
        ::close(scratch_fd_);  // its close does not matter: what it held is copied or lost
    }
    if (!ok) {
        file_.Abandon();
        return false;
    }
    // A close can be the first to report a failed write.
    return file_.Commit(error);
}

}  // namespace pc
