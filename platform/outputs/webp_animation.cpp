/*
 * Encodes pictures as lossless WebP and joins them into one animated file, written at explicit
 * offsets through a descriptor. The first Add keeps room for the file's header, and each Add
 * appends a frame header and its image chunk; Finish fills the file's header in once canvas and
 * transparency are known. A frame with another canvas size makes the earlier frames be copied out
 * and rebuilt, guided by the list of covering frames. file_bytes_ marks the end of the last whole
 * frame, where the next one goes.
 */
#include "platform/outputs/webp_animation.h"

#include <unistd.h>

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/outputs/output_file.h"

namespace pc {
namespace {

constexpr size_t kTagBytes = 4;
constexpr size_t kChunkHeaderBytes = 8;  // tag, size
constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WEBP"
constexpr size_t kVp8xPayloadBytes = 10;
constexpr size_t kAnimPayloadBytes = 6;
constexpr size_t kAnmfPayloadHeaderBytes = 16;
// 8 bytes of chunk header and 16 fixed payload bytes: 24 ahead of each frame's image chunk.
constexpr size_t kFrameHeaderBytes = kChunkHeaderBytes + kAnmfPayloadHeaderBytes;
// RIFF, VP8X and ANIM: where the first frame starts.
constexpr size_t kHeaderBytes =
    kRiffHeaderBytes + kChunkHeaderBytes + kVp8xPayloadBytes + kChunkHeaderBytes + kAnimPayloadBytes;
// 12 + 8 + 10 + 8 + 6: the first frame starts at byte 44.
static_assert(kHeaderBytes == 44);

constexpr uint8_t kVp8xAlpha = 0x10;
constexpr uint8_t kVp8xAnimation = 0x02;
constexpr uint8_t kAnmfNoBlending = 0x02;
constexpr uint8_t kAnmfBlending = 0x00;
// The flags are the last of the 24 bytes, at offset 23.
constexpr size_t kAnmfFlagsAt = kFrameHeaderBytes - 1;
// The duration field has 24 bits; a longer time is cut to 16777215 ms, about 4.7 hours, instead of
// wrapping round.
constexpr uint32_t kLongestDurationMs = (1u << 24) - 1;
constexpr uint8_t kOpaqueBlack[4] = {0, 0, 0, 0xFF};  // B, G, R, A

// Low byte first whatever the host's order: 0x012345 is stored as 45 23 01.
void PutLe24(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
}
void PutLe32(uint8_t* at, uint32_t v) {
    PutLe24(at, v);
    at[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t Le24(const uint8_t* at) { return at[0] | (at[1] << 8) | (uint32_t{at[2]} << 16); }
uint32_t Le32(const uint8_t* at) { return Le24(at) | (uint32_t{at[3]} << 24); }

// pwrite may take only some of the bytes, so the loop goes on from where it stopped. An
// interrupted call is repeated, and one that writes nothing is reported as a full device, which
// also keeps the loop from spinning.
bool WriteAt(int fd, uint64_t offset, const uint8_t* bytes, size_t size, std::string* error) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Succeeds only with all SIZE bytes read; an end of file before that is an error, so callers need
// not check for short data.
bool ReadAt(int fd, uint64_t offset, uint8_t* bytes, size_t size, std::string* error) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? std::strerror(errno) : "the animation file ended early";
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool Truncate(int fd, uint64_t size, std::string* error) {
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

// The encoder's file is RIFF, WEBP and one VP8L chunk: that chunk, padding
// and all, is the frame's data.
bool ImageChunk(const std::vector<uint8_t>& webp, const uint8_t** data, size_t* size, std::string* error) {
    const size_t first = kRiffHeaderBytes;
    if (webp.size() < first + kChunkHeaderBytes || std::memcmp(webp.data(), "RIFF", kTagBytes) != 0 ||
        std::memcmp(webp.data() + 8, "WEBP", kTagBytes) != 0 ||
        std::memcmp(webp.data() + first, "VP8L", kTagBytes) != 0) {
        *error = "the encoder made a file of an unexpected layout";
        return false;
    }
    // An odd payload is followed by a padding byte its size does not count: 101 bytes of payload
    // need a file of 12 + 8 + 101 + 1 = 122.
    const uint64_t payload = Le32(webp.data() + first + kTagBytes);
    if (first + kChunkHeaderBytes + payload + (payload & 1) != webp.size()) {
        *error = "the encoder made a file of an unexpected layout";
        return false;
    }
    *data = webp.data() + first;
    *size = webp.size() - first;
    // DATA points into WEBP's own buffer, so it holds only while that vector lives unchanged.
    return true;
}

// Lossless at the fastest effort: the program's time matters more than bytes.
WebPConfig LosslessConfig() {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.method = 0;
    // In lossless mode quality sets the effort spent, not how much of the picture is lost.
    config.quality = 0;
    // Keeps the colours under fully transparent pixels, which the encoder may otherwise alter.
    config.exact = 1;
    return config;
}

// PICTURE, its size set and its pixels in, encoded; freed either way.
bool EncodeLossless(WebPPicture* picture, bool imported, std::vector<uint8_t>* out, std::string* error) {
    static const WebPConfig config = LosslessConfig();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture->writer = WebPMemoryWrite;
    picture->custom_ptr = &writer;
    // A failed import skips the encoding but still passes through the clean-up below.
    const bool ok = imported && WebPEncode(&config, picture);
    // Copied out, because the writer's memory is released before the return.
    if (ok) out->assign(writer.mem, writer.mem + writer.size);
    if (!ok) *error = "a frame could not be encoded (encoder error " + std::to_string(picture->error_code) + ")";
    WebPPictureFree(picture);
    WebPMemoryWriterClear(&writer);
    return ok;
}

bool InitPicture(int width, int height, WebPPicture* picture, std::string* error) {
    if (!WebPPictureInit(picture)) {
        *error = "the encoder does not match its library";
        return false;
    }
    // Must be set before pixels are imported or allocated: it makes the library hold them as ARGB
    // rather than YUV, whose conversion would lose colour.
    picture->use_argb = 1;
    picture->width = width;
    picture->height = height;
    return true;
}

}  // namespace

bool EncodeLosslessRgb(const uint8_t* rgb, int stride, int width, int height, std::vector<uint8_t>* out,
                       std::string* error) {
    WebPPicture picture;
    if (!InitPicture(width, height, &picture, error)) return false;
    return EncodeLossless(&picture, WebPPictureImportRGB(&picture, rgb, stride), out, error);
}

bool EncodeLosslessArgb(const uint32_t* argb, int width, int height, std::vector<uint8_t>* out,
                        std::string* error) {
    WebPPicture picture;
    if (!InitPicture(width, height, &picture, error)) return false;
    const bool allocated = WebPPictureAlloc(&picture);
    if (allocated) {
        for (int y = 0; y < height; ++y) {
            // Row by row, because the library's rows may be longer than the picture's width;
            // argb_stride counts pixels, not bytes.
            std::memcpy(picture.argb + static_cast<size_t>(y) * picture.argb_stride,
                        argb + static_cast<size_t>(y) * width, static_cast<size_t>(width) * sizeof *argb);
        }
    }
    return EncodeLossless(&picture, allocated, out, error);
}

bool AnimationWriter::Add(const AnimationFrame& frame, std::string* error) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    WebPBitstreamFeatures features;
    if (!ImageChunk(frame.webp, &data, &size, error)) return false;
    // The frame's size and transparency are read from the encoded data itself, so the frame header
    // agrees with the image behind it.
    if (WebPGetFeatures(frame.webp.data(), frame.webp.size(), &features) != VP8_STATUS_OK) {
        *error = "the encoder made a frame its own decoder does not read";
        return false;
    }
    if (frames_ == 0) {
        // The header's place; its contents come at the end.
        const std::vector<uint8_t> header(kHeaderBytes, 0);
        if (!WriteAt(fd_, 0, header.data(), header.size(), error)) return false;
        file_bytes_ = kHeaderBytes;
        canvas_w_ = frame.canvas_w;
        canvas_h_ = frame.canvas_h;
    } else if ((frame.canvas_w != canvas_w_ || frame.canvas_h != canvas_h_) &&
               !PlaceOnLargerCanvas(frame.canvas_w, frame.canvas_h, error)) {
        return false;
    }
    alpha_ = alpha_ || features.has_alpha;
    const bool part = frame.kind == AnimationFrame::Kind::Part;
    // frames_ is this frame's index from 0. PlaceOnLargerCanvas compares it with its own count to
    // find the frames it must draw anew.
    if (!part) covers_.push_back({frames_, frame.kind, frame.picture_w, frame.picture_h});
    // Only a part with transparency blends, so that the frame before shows through its clear
    // pixels; the others replace what is in their rectangle.
    const uint8_t flags = part && features.has_alpha ? kAnmfBlending : kAnmfNoBlending;
    if (!WriteFrame(part ? frame.x : 0, part ? frame.y : 0, features.width, features.height, frame.duration_ms,
                    flags, data, size, error)) {
        return false;
    }
    ++frames_;
    return true;
}

bool AnimationWriter::WriteFrame(int x, int y, int w, int h, uint32_t duration_ms, uint8_t flags,
                                 const uint8_t* data, size_t size, std::string* error) {
    // The payload leaves out the frame's own 8-byte chunk header: 100 bytes of image make a
    // payload of 116 and 124 bytes in the file. The image chunk comes padded to an even length, so
    // the frame needs no padding of its own.
    const uint64_t payload = kAnmfPayloadHeaderBytes + size;
    // Tested against the file's end after this frame, and before this call writes anything.
    if (file_bytes_ + kChunkHeaderBytes + payload > max_file_bytes_) {
        *error = "a WebP file holds at most 4 GiB";
        return false;
    }
    uint8_t header[kFrameHeaderBytes];
    std::memcpy(header, "ANMF", kTagBytes);
    PutLe32(header + 4, static_cast<uint32_t>(payload));
    // Offsets are stored halved, so they must be even: 10 is stored as 5, and 11 would be too.
    // Sizes are stored less one, 320 as 319.
    PutLe24(header + 8, static_cast<uint32_t>(x / 2));
    PutLe24(header + 11, static_cast<uint32_t>(y / 2));
    PutLe24(header + 14, static_cast<uint32_t>(w - 1));
    PutLe24(header + 17, static_cast<uint32_t>(h - 1));
    PutLe24(header + 20, std::min(duration_ms, kLongestDurationMs));
    header[kAnmfFlagsAt] = flags;  // never a disposal: each frame stands on the one before
    if (!WriteAt(fd_, file_bytes_, header, sizeof header, error) ||
        !WriteAt(fd_, file_bytes_ + sizeof header, data, size, error)) {
        return false;
    }
    // Moved last, so a frame that failed halfway is not counted and its bytes lie beyond the end.
    file_bytes_ += sizeof header + size;
    return true;
}

// Rebuilds the frames already in the file; the one being added comes after. The new canvas must
// have room for every earlier picture, since the rows are copied without clipping.
bool AnimationWriter::PlaceOnLargerCanvas(int canvas_w, int canvas_h, std::string* error) {
    // The frames so far into a scratch file, then back one by one: parts
    // move with their picture's middle, and the frames that cover the canvas
    // are made again at the new size, black around what they showed.
    const int scratch = OpenScratchFile(error);
    if (scratch < 0) return false;
    // Closes the scratch file on every way out, the error returns included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{scratch};
    // The scratch file takes the frames without the header, so its byte 0 is byte 44 of the
    // animation. They go over in pieces of at most 1 MiB, however long the animation is.
    const uint64_t frame_bytes = file_bytes_ - kHeaderBytes;
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (uint64_t done = 0; done < frame_bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), frame_bytes - done));
        if (!ReadAt(fd_, kHeaderBytes + done, buffer.data(), n, error) ||
            !WriteAt(scratch, done, buffer.data(), n, error)) {
            return false;
        }
        done += n;
    }
    // WriteFrame appends at file_bytes_, so the rebuilt frames start at byte 44 again. From here
    // the old ones exist only in the scratch file.
    file_bytes_ = kHeaderBytes;
    if (!Truncate(fd_, file_bytes_, error)) return false;

    const int old_w = canvas_w_, old_h = canvas_h_;
    const size_t old_bytes = static_cast<size_t>(old_w) * old_h * 3;
    const size_t new_bytes = static_cast<size_t>(canvas_w) * canvas_h * 3;
    std::vector<uint8_t> black_webp, made, old_rgb, new_rgb;
    // The size of the picture that parts belong to. Before the first cover with a picture it
    // counts as the whole old canvas; a Text cover leaves it as it was.
    int picture_w = old_w, picture_h = old_h;
    size_t next_cover = 0;
    uint64_t at = 0;
    // The loop ends by bytes read; the frame count serves only to match the entries of covers_.
    for (uint64_t frame = 0; at < frame_bytes; ++frame) {
        uint8_t header[kFrameHeaderBytes];
        if (!ReadAt(scratch, at, header, sizeof header, error)) return false;
        const uint64_t payload = Le32(header + 4);
        if (std::memcmp(header, "ANMF", kTagBytes) != 0 || payload < kAnmfPayloadHeaderBytes) {
            *error = "the animation file does not hold what was written";
            return false;
        }
        std::vector<uint8_t> data(payload - kAnmfPayloadHeaderBytes);
        if (!ReadAt(scratch, at + sizeof header, data.data(), data.size(), error)) return false;
        at += kChunkHeaderBytes + payload;
        const uint32_t duration_ms = Le24(header + 20);
        // covers_ was filled in frame order, so one index moving along with the loop finds each
        // cover without a search.
        if (next_cover < covers_.size() && covers_[next_cover].frame == frame) {
            const Cover& cover = covers_[next_cover++];
            const std::vector<uint8_t>* webp = &made;
            if (cover.kind == AnimationFrame::Kind::Text) {
                // One black image at the new size is encoded at the first Text cover and used
                // again for the later ones.
                if (black_webp.empty() &&
                    !EncodeLosslessRgb(std::vector<uint8_t>(new_bytes, 0).data(), canvas_w * 3, canvas_w, canvas_h,
                                       &black_webp, error)) {
                    return false;
                }
                webp = &black_webp;
            } else {
                picture_w = cover.picture_w;
                picture_h = cover.picture_h;
                old_rgb.resize(old_bytes);
                // The data is a bare VP8L chunk; the decoder takes it without the RIFF wrapper.
                if (!WebPDecodeRGBInto(data.data(), data.size(), old_rgb.data(), old_rgb.size(), old_w * 3)) {
                    *error = "a frame written before does not decode";
                    return false;
                }
                // Clears the whole canvas again, or the borders would keep pixels of the cover
                // before.
                new_rgb.assign(new_bytes, 0);
                // Row y of the picture moves from old row from_y + y to new row to_y + y, and
                // likewise across; what lies outside the picture stays black.
                const int from_x = CentredOffset(old_w, picture_w), from_y = CentredOffset(old_h, picture_h);
                const int to_x = CentredOffset(canvas_w, picture_w), to_y = CentredOffset(canvas_h, picture_h);
                for (int y = 0; y < picture_h; ++y) {
                    std::memcpy(new_rgb.data() + (static_cast<size_t>(y + to_y) * canvas_w + to_x) * 3,
                                old_rgb.data() + (static_cast<size_t>(y + from_y) * old_w + from_x) * 3,
                                static_cast<size_t>(picture_w) * 3);
                }
                if (!EncodeLosslessRgb(new_rgb.data(), canvas_w * 3, canvas_w, canvas_h, &made, error)) return false;
            }
            const uint8_t* chunk = nullptr;
            size_t size = 0;
            if (!ImageChunk(*webp, &chunk, &size, error) ||
                !WriteFrame(0, 0, canvas_w, canvas_h, duration_ms, kAnmfNoBlending, chunk, size, error)) {
                return false;
            }
            continue;
        }
        // The stored offset is doubled back to pixels, then the old margin comes off and the new
        // one goes on: x = 100 with margins of 0 and 160 becomes 260.
        const int x = static_cast<int>(Le24(header + 8) * 2) - CentredOffset(old_w, picture_w) +
                      CentredOffset(canvas_w, picture_w);
        const int y = static_cast<int>(Le24(header + 11) * 2) - CentredOffset(old_h, picture_h) +
                      CentredOffset(canvas_h, picture_h);
        // A part keeps its encoded bytes, size, duration and flags; only its place changes, so
        // nothing is encoded again.
        if (!WriteFrame(x, y, static_cast<int>(Le24(header + 14)) + 1, static_cast<int>(Le24(header + 17)) + 1,
                        duration_ms, header[kAnmfFlagsAt], data.data(), data.size(), error)) {
            return false;
        }
    }
    // Reached only when all the frames are back; a failure before this leaves the old size in
    // place.
    canvas_w_ = canvas_w;
    canvas_h_ = canvas_h;
    return true;
}

bool AnimationWriter::Finish(std::string* error) {
    if (frames_ == 0) {
        *error = "an animation needs a frame";
        return false;
    }
    // Cuts off whatever a failed write left beyond the last whole frame.
    if (!Truncate(fd_, file_bytes_, error)) return false;
    if (frames_ == 1 && !alpha_) {
        // One frame covering the canvas: a still picture, as the WebP library
        // would write it, RIFF and the frame's own chunk.
        std::vector<uint8_t> file(file_bytes_ - kHeaderBytes - kFrameHeaderBytes + kRiffHeaderBytes);
        // With 100 bytes of image the animation is 44 + 24 + 100 = 168 bytes and the still 12 +
        // 100 = 112. The image is read to its place behind the 12-byte RIFF header.
        if (!ReadAt(fd_, kHeaderBytes + kFrameHeaderBytes, file.data() + kRiffHeaderBytes,
                    file.size() - kRiffHeaderBytes, error)) {
            return false;
        }
        std::memcpy(file.data(), "RIFF", kTagBytes);
        PutLe32(file.data() + 4, static_cast<uint32_t>(file.size() - kChunkHeaderBytes));
        std::memcpy(file.data() + 8, "WEBP", kTagBytes);
        // The still is 56 bytes shorter than the animation, so it is written over the start and
        // the old tail is then cut off.
        return WriteAt(fd_, 0, file.data(), file.size(), error) && Truncate(fd_, file.size(), error);
    }
    // Zeroed first, because the reserved bytes and the loop count are not set below.
    uint8_t header[kHeaderBytes] = {};
    uint8_t* at = header;
    std::memcpy(at, "RIFF", kTagBytes);
    // A RIFF size leaves out the tag and the size field themselves, hence 8 less than the file.
    PutLe32(at + 4, static_cast<uint32_t>(file_bytes_ - kChunkHeaderBytes));
    std::memcpy(at + 8, "WEBP", kTagBytes);
    at += kRiffHeaderBytes;
    std::memcpy(at, "VP8X", kTagBytes);
    PutLe32(at + 4, kVp8xPayloadBytes);
    at[8] = kVp8xAnimation | (alpha_ ? kVp8xAlpha : 0);
    // Width and height are stored less one in 24 bits each: 640 as 639.
    PutLe24(at + 12, static_cast<uint32_t>(canvas_w_ - 1));
    PutLe24(at + 15, static_cast<uint32_t>(canvas_h_ - 1));
    at += kChunkHeaderBytes + kVp8xPayloadBytes;
    std::memcpy(at, "ANIM", kTagBytes);
    PutLe32(at + 4, kAnimPayloadBytes);
    std::memcpy(at + 8, kOpaqueBlack, sizeof kOpaqueBlack);  // then the loop count 0: for ever
    // Fills the place the first Add kept; until this write the file starts with zeros and no
    // reader would take it for a WebP.
    return WriteAt(fd_, 0, header, sizeof header, error);
}

}  // namespace pc
