// An animated WebP file written a frame at a time, so that a recording of
// any length holds one frame in memory, not all of them. The layout is the
// WebP container's for an animation (sizes little-endian, a chunk of odd
// size padded to even):
//
//   RIFF  file size - 8, "WEBP"
//   VP8X  flags (10h alpha, 02h animation), 3 bytes 0, canvas width - 1 and
//         height - 1, 24 bits each
//   ANIM  background colour as B, G, R, A; loop count, 16 bits (0: for ever)
//   ANMF  x / 2, y / 2, width - 1, height - 1, duration in ms, 24 bits each;
//         flags (02h: no blending, 01h: dispose to the background); then the
//         frame's own VP8L chunk. A frame with alpha is blended onto the one
//         before, where its transparent pixels leave the canvas as it was.
//   ANMF  ...
//
// The canvas is the largest picture shown, which is known only at the end:
// the RIFF size and VP8X are written last, and when a larger picture comes
// after frames are written, the frames so far are put on the larger canvas
// then (each picture in its middle, as if the canvas had been that size from
// the start). A single frame is written as a still picture (RIFF, VP8L).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Where a picture sits on a larger canvas: in the middle, at an even offset
// (an animation frame's offsets are stored halved).
constexpr int CentredOffset(int canvas, int picture) { return ((canvas - picture) / 2) & ~1; }

// RGB rows of `stride` bytes into a lossless WebP file at the fastest effort;
// false with the reason.
bool EncodeLosslessRgb(const uint8_t* rgb, int stride, int width, int height, std::vector<uint8_t>* out,
                       std::string* error);
// The same for ARGB words (alpha in the top byte), `width` a row, kept
// exactly as they are, transparent pixels too.
bool EncodeLosslessArgb(const uint32_t* argb, int width, int height, std::vector<uint8_t>* out,
                        std::string* error);

struct AnimationFrame {
    enum class Kind : uint8_t {
        Part,   // the rectangle of the picture that changed, at (x, y) of the canvas;
                // with alpha, what did not change is transparent
        Whole,  // a picture of a new size: the whole canvas, black around the picture
        Text,   // text mode: the whole canvas black
    };
    Kind kind = Kind::Part;
    int x = 0, y = 0;                  // Part: its place on the canvas
    int canvas_w = 0, canvas_h = 0;    // the canvas it was made for
    int picture_w = 0, picture_h = 0;  // Part and Whole: the picture's size
    uint32_t duration_ms = 0;
    std::vector<uint8_t> webp;  // as EncodeLosslessRgb made it
};

class AnimationWriter {
public:
    // The largest file a WebP reader takes: its RIFF size is 32 bits.
    static constexpr uint64_t kMaxFileBytes = uint64_t{0xFFFFFFF6} + 8;

    // Into fd, an empty regular file open for reading and writing; the
    // writer does not close it. A file would pass max_file_bytes: the frame
    // is refused.
    explicit AnimationWriter(int fd, uint64_t max_file_bytes = kMaxFileBytes)
        : fd_(fd), max_file_bytes_(max_file_bytes) {}

    // Appends a frame; a canvas larger than the one so far puts the frames
    // already written on it first. False with the reason.
    bool Add(const AnimationFrame& frame, std::string* error);
    // Writes the sizes and the canvas; false with the reason. Needs a frame.
    bool Finish(std::string* error);

    uint64_t FramesWritten() const { return frames_; }

private:
    // A frame that covers the canvas, with what it showed: the frames so far
    // are placed again from these when the canvas grows.
    struct Cover {
        uint64_t frame = 0;
        AnimationFrame::Kind kind = AnimationFrame::Kind::Text;
        int picture_w = 0, picture_h = 0;  // Whole
    };

    bool WriteFrame(int x, int y, int w, int h, uint32_t duration_ms, uint8_t flags, const uint8_t* data,
                    size_t size, std::string* error);
    bool PlaceOnLargerCanvas(int canvas_w, int canvas_h, std::string* error);

    const int fd_;
    const uint64_t max_file_bytes_;
    uint64_t file_bytes_ = 0;
    uint64_t frames_ = 0;
    int canvas_w_ = 0, canvas_h_ = 0;
    bool alpha_ = false;
    std::vector<Cover> covers_;  // one for each change of mode: a few per run
};

}  // namespace pc
