// A decoded picture and the PNG and JPEG readers of the importer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picture_import {

// Eight-bit red, green, blue, row by row from the top; alpha is already
// composited over black.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Pictures above these are refused from their headers, before any pixel is
// decoded: the decoded picture is held whole, 3 bytes a pixel (192 MiB at most).
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t{64} * 1024 * 1024;

// A picture's size against those limits; empty when it is acceptable.
inline std::string SizeProblem(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) {
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels: nothing to import";
    }
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, above the limit of " + std::to_string(kMaxSide) + " pixels a side and " +
               std::to_string(kMaxPixels / (1024 * 1024)) + " Mi pixels in all";
    }
    return "";
}

// A JPEG is read whole before it is decoded: far above any real photo.
constexpr size_t kMaxJpegFileBytes = size_t{256} * 1024 * 1024;
// A PNG's image data may go on this far past the last row's pixels (a valid
// file's ends within a few bytes); libpng would inflate all of it.
constexpr size_t kMaxPngBytesPastPixels = size_t{64} * 1024;

// The limits a file is read within; only the tests lower them.
struct ReadLimits {
    size_t jpeg_file_bytes = kMaxJpegFileBytes;
};

enum class ReadStatus { kRead, kCannotOpen, kBadPicture };

struct ReadResult {
    ReadStatus status = ReadStatus::kBadPicture;
    std::string reason;  // when not read: why, without the file name
    int file_width = 0;  // the size the file gives, when its header was read
    int file_height = 0;
};

// Not read, for REASON.
inline ReadResult BadPicture(const std::string& reason) { return {.status = ReadStatus::kBadPicture, .reason = reason}; }

// RESULT, once a decoder gave up on the pixels: why, as every format says it
// (the size refused first, then the limit passed, LIMIT_MESSAGE, else the
// format's own REASON), and no pixels in PICTURE.
inline ReadResult FailedPixels(ReadResult result, Picture* picture, const std::string& size_problem,
                               bool beyond_limits, const std::string& limit_message, const std::string& reason) {
    result.status = ReadStatus::kBadPicture;
    result.reason = !size_problem.empty() ? size_problem : beyond_limits ? limit_message : reason;
    picture->rgb.clear();
    return result;
}

// How much detail the caller needs: a JPEG may be decoded at 1/8 to 8/8 of
// its size as long as each side stays at least this fraction of the file's.
// 1.0 decodes at full size.
struct ReadHint {
    double min_scale_x = 1.0;
    double min_scale_y = 1.0;
};

// The hint for a file of WIDTH x HEIGHT; asked once the header is read.
using HintFor = std::function<ReadHint(int width, int height)>;

// Reads PATH, a PNG or a JPEG told apart by its first bytes.
ReadResult ReadPicture(const std::string& path, Picture* picture, const HintFor& hint = {},
                       const ReadLimits& limits = {});

}  // namespace picture_import
