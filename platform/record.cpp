#include "platform/record.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/png.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

// Encoders at most: a fade changes every pixel of every frame.
constexpr unsigned kMaxWorkers = 4;

// The cores this process may run on, which a pinned run has fewer of than the machine.
unsigned CoresToUse() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// A device or a pipe is written where it is; a file under a temporary name.
bool WritesInPlace(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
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

// Same size and the same pixels and palette: the monitor shows the same.
bool SamePicture(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.indexed != b.indexed || a.pixels != b.pixels) return false;
    return !a.indexed || std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

// Lossless at the fastest effort: the program's time matters more than bytes.
WebPConfig LosslessConfig() {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.method = 0;
    config.quality = 0;
    config.exact = 1;
    return config;
}

// RGB rows of `stride` bytes into a WebP bitstream; the reason on failure.
bool Encode(const uint8_t* rgb, int stride, int w, int h, std::vector<uint8_t>* out, std::string* error) {
    static const WebPConfig config = LosslessConfig();
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        *error = "the encoder does not match its library";
        return false;
    }
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPPictureImportRGB(&picture, rgb, stride) && WebPEncode(&config, &picture);
    if (ok) out->assign(writer.mem, writer.mem + writer.size);
    if (!ok) *error = "a frame could not be encoded (encoder error " + std::to_string(picture.error_code) + ")";
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return ok;
}

}  // namespace

// A frame as it goes into the file.
struct Recorder::Encoded {
    enum class Kind : uint8_t {
        Part,   // the rectangle that changed, at (x, y) of its picture
        Whole,  // the first picture of its size: encoded at the end, on the canvas
        Text,   // text mode: the canvas black
    };
    Kind kind = Kind::Part;
    std::vector<uint8_t> webp;  // Part, once encoded
    std::vector<uint8_t> rgb;   // Whole
    int x = 0, y = 0;
    int picture_w = 0, picture_h = 0;
    uint32_t ms = 0;
};

// A changed rectangle for an encoder: its picture whole, and where to put the result.
struct Recorder::Job {
    std::vector<uint8_t> rgb;
    int width = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Encoded* out = nullptr;
};

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, std::string* error) {
    const std::string writing = WritesInPlace(path) ? path : path + ".part";
    const int fd = ::open(writing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = "cannot write " + writing + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<Recorder>(new Recorder(path, writing, fd));
}

Recorder::Recorder(std::string path, std::string writing, int fd)
    : path_(std::move(path)), writing_(std::move(writing)), fd_(fd) {
    const unsigned workers = std::clamp(CoresToUse(), 1u, kMaxWorkers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back(&Recorder::Work, this);
}

Recorder::~Recorder() {
    if (finished_) return;
    // Not finished: the run never got going, so no recording stands.
    StopWorkers();
    ::close(fd_);
    if (writing_ != path_) std::remove(writing_.c_str());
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
    Frame frame = Frame::Of(shown->width, shown->height, Milliseconds(at_us));
    PictureToRgb(*shown, frame.rgb);
    Settle(std::move(frame));
}

void Recorder::Add(const Picture* picture, uint64_t at_us) {
    if (picture == nullptr) {
        if (have_last_ && last_text_) return;
        have_last_ = last_text_ = true;
        Settle(Frame::Of(0, 0, Milliseconds(at_us)));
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
void Recorder::Settle(Frame frame) {
    if (have_pending_ && pending_.ms != frame.ms) {
        Queue(std::move(pending_));
        have_pending_ = false;
    }
    have_before_text_ = false;
    if (have_pending_ && frame.rgb.empty() && !pending_.rgb.empty()) {
        // Kept in case the run ends here: then it is the last picture shown.
        before_text_ = std::move(pending_);
        have_before_text_ = true;
    }
    const bool same_as_queued = queued_any_ ? frame.width == queued_w_ && frame.height == queued_h_ &&
                                                  frame.rgb == queued_rgb_
                                            : frame.rgb.empty();  // text before any picture: nothing to show
    if (same_as_queued) {
        have_pending_ = false;
        return;
    }
    pending_ = std::move(frame);
    have_pending_ = true;
}

void Recorder::Queue(Frame frame) {
    auto encoded = std::make_unique<Encoded>();
    encoded->ms = frame.ms;
    encoded->picture_w = frame.width;
    encoded->picture_h = frame.height;
    std::unique_ptr<Job> job;
    const bool same_size = queued_any_ && !queued_rgb_.empty() && frame.width == queued_w_ &&
                           frame.height == queued_h_;
    if (frame.rgb.empty()) {
        encoded->kind = Encoded::Kind::Text;
    } else if (!same_size) {
        encoded->kind = Encoded::Kind::Whole;
        encoded->rgb = frame.rgb;
        canvas_w_ = std::max(canvas_w_, frame.width);
        canvas_h_ = std::max(canvas_h_, frame.height);
    } else {
        // The bounding box of the pixels that changed, from an even corner.
        const int w = frame.width;
        const size_t row_bytes = static_cast<size_t>(w) * 3;
        int x0 = w, y0 = frame.height, x1 = -1, y1 = -1;
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* a = frame.rgb.data() + y * row_bytes;
            const uint8_t* b = queued_rgb_.data() + y * row_bytes;
            if (std::memcmp(a, b, row_bytes) == 0) continue;
            int first = 0, last = w - 1;
            while (std::memcmp(a + first * 3, b + first * 3, 3) == 0) ++first;
            while (std::memcmp(a + last * 3, b + last * 3, 3) == 0) --last;
            x0 = std::min(x0, first);
            x1 = std::max(x1, last);
            y0 = std::min(y0, y);
            y1 = y;
        }
        job = std::make_unique<Job>();
        job->width = w;
        job->x0 = encoded->x = x0 & ~1;
        job->y0 = encoded->y = y0 & ~1;
        job->x1 = x1;
        job->y1 = y1;
        job->out = encoded.get();
    }
    queued_w_ = frame.width;
    queued_h_ = frame.height;
    queued_any_ = true;
    ++frames_queued_;
    if (job) {
        queued_rgb_ = frame.rgb;
        job->rgb = std::move(frame.rgb);
    } else {
        queued_rgb_ = std::move(frame.rgb);
    }
    std::unique_lock lock(mutex_);
    frames_.push_back(std::move(encoded));
    if (!job) return;
    const size_t bytes = job->rgb.size();
    // A full queue: the program waits for the encoders, as for a slow disk.
    changed_.wait(lock, [&] { return queue_.empty() || queue_bytes_ + bytes <= kQueueBytes; });
    queue_bytes_ += bytes;
    queue_.push_back(std::move(job));
    changed_.notify_all();
}

void Recorder::Work() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            queue_bytes_ -= job->rgb.size();
            changed_.notify_all();
        }
        std::vector<uint8_t> webp;
        std::string why;
        const bool ok = Encode(job->rgb.data() + (static_cast<size_t>(job->y0) * job->width + job->x0) * 3,
                               job->width * 3, job->x1 - job->x0 + 1, job->y1 - job->y0 + 1, &webp, &why);
        std::lock_guard lock(mutex_);
        job->out->webp = std::move(webp);
        if (!ok && error_.empty()) error_ = why;
    }
}

void Recorder::StopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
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
    StopWorkers();
    bool ok = error_.empty() ? Write(end_ms, error) : (*error = error_, false);
    if (::close(fd_) != 0 && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    fd_ = -1;
    frames_.clear();
    const bool in_place = writing_ == path_;
    if (ok && !in_place && std::rename(writing_.c_str(), path_.c_str()) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (!ok && !in_place) std::remove(writing_.c_str());
    return ok;
}

// Puts the file together, the encoders done.
bool Recorder::Write(uint32_t end_ms, std::string* error) {
    if (canvas_w_ == 0) {
        // Nothing but text mode: one black frame of the 320 x 200 mode.
        canvas_w_ = 320;
        canvas_h_ = 200;
    }
    if (frames_.empty()) {
        frames_.push_back(std::make_unique<Encoded>());
        frames_.back()->kind = Encoded::Kind::Text;
    }
    // A picture smaller than the canvas sits in its middle, at even offsets.
    const auto offset_x = [&](const Encoded& f) { return ((canvas_w_ - f.picture_w) / 2) & ~1; };
    const auto offset_y = [&](const Encoded& f) { return ((canvas_h_ - f.picture_h) / 2) & ~1; };
    std::vector<uint8_t> black;
    const size_t canvas_bytes = static_cast<size_t>(canvas_w_) * canvas_h_ * 3;
    for (const auto& f : frames_) {
        if (f->kind == Encoded::Kind::Text) {
            if (black.empty() && !Encode(std::vector<uint8_t>(canvas_bytes, 0).data(), canvas_w_ * 3, canvas_w_,
                                         canvas_h_, &black, error)) {
                return false;
            }
            f->webp = black;
        } else if (f->kind == Encoded::Kind::Whole) {
            std::vector<uint8_t> pixels;
            if (f->picture_w == canvas_w_ && f->picture_h == canvas_h_) {
                pixels.swap(f->rgb);
            } else {
                pixels.assign(canvas_bytes, 0);
                const int ox = offset_x(*f), oy = offset_y(*f);
                for (int y = 0; y < f->picture_h; ++y) {
                    std::memcpy(pixels.data() + (static_cast<size_t>(y + oy) * canvas_w_ + ox) * 3,
                                f->rgb.data() + static_cast<size_t>(y) * f->picture_w * 3,
                                static_cast<size_t>(f->picture_w) * 3);
                }
                std::vector<uint8_t>().swap(f->rgb);
            }
            if (!Encode(pixels.data(), canvas_w_ * 3, canvas_w_, canvas_h_, &f->webp, error)) return false;
        }
    }
    WebPMux* mux = WebPMuxNew();
    if (!mux) {
        *error = "out of memory";
        return false;
    }
    bool ok = WebPMuxSetCanvasSize(mux, canvas_w_, canvas_h_) == WEBP_MUX_OK;
    const WebPMuxAnimParams params{.bgcolor = 0xFF000000u, .loop_count = 0};
    ok = ok && WebPMuxSetAnimationParams(mux, &params) == WEBP_MUX_OK;
    for (size_t i = 0; ok && i < frames_.size(); ++i) {
        const Encoded& f = *frames_[i];
        const uint32_t next_ms =
            i + 1 < frames_.size() ? frames_[i + 1]->ms : std::max(end_ms, f.ms + kLastFrameMinMs);
        WebPMuxFrameInfo info{};
        info.bitstream.bytes = f.webp.data();
        info.bitstream.size = f.webp.size();
        info.id = WEBP_CHUNK_ANMF;
        info.duration = static_cast<int>(std::min<uint32_t>(next_ms - f.ms, (1u << 24) - 1));
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        if (f.kind == Encoded::Kind::Part) {
            info.x_offset = offset_x(f) + f.x;
            info.y_offset = offset_y(f) + f.y;
        }
        ok = WebPMuxPushFrame(mux, &info, 0) == WEBP_MUX_OK;
    }
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPMuxAssemble(mux, &data) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    if (!ok) {
        WebPDataClear(&data);
        *error = "the animation could not be put together";
        return false;
    }
    ok = WriteAll(fd_, data.bytes, data.size, error);
    WebPDataClear(&data);
    return ok;
}

}  // namespace pc
