#include "import/png_read.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace picture_import {
namespace {

constexpr size_t kPngIhdrBytes = 8 + 13;  // the first chunk's length and type, and IHDR's 13 bytes

// libpng reports errors by longjmp: nothing with a destructor may live in
// the frame between setjmp and the jump, so the state lives out here.
struct PngState {
    std::jmp_buf jump;
    char message[200] = {};
    bool beyond_limits = false;  // message is the whole reason
};

void PngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    if (!state->beyond_limits) std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The file after the signature, with the IHDR chunk's bytes read ahead of
// the library (to check the size first) given back to it first.
struct PngSource {
    std::FILE* file = nullptr;
    PngState* state = nullptr;
    uint8_t ahead[kPngIhdrBytes] = {};
    size_t ahead_size = 0, ahead_at = 0;
    png_uint_32 rows_left = 0;  // of the image data, every pass's
    bool past_pixels = false;   // the last row is decoded
    size_t bytes_past_pixels = 0;
};

// With the last row decoded libpng still inflates whatever the image data
// holds beyond it (to reach the stream's end), without a bound: it gets a
// few bytes more, not megabytes.
void PngRead(png_structp png, png_bytep data, size_t size) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->past_pixels) {
        source->bytes_past_pixels += size;
        if (source->bytes_past_pixels > kMaxPngBytesPastPixels) {
            std::snprintf(source->state->message, sizeof source->state->message,
                          "the PNG's image data goes on for more than %zu KiB past its last row",
                          kMaxPngBytesPastPixels >> 10);
            source->state->beyond_limits = true;
            png_error(png, source->state->message);
        }
    }
    const size_t from_ahead = std::min(size, source->ahead_size - source->ahead_at);
    std::memcpy(data, source->ahead + source->ahead_at, from_ahead);
    source->ahead_at += from_ahead;
    if (from_ahead < size && std::fread(data + from_ahead, 1, size - from_ahead, source->file) != size - from_ahead) {
        png_error(png, "unexpected end of file");
    }
}

// Called for each row as it is decoded, after libpng's own transforms; the
// pixels are left as they are.
void PngRowDecoded(png_structp png, png_row_infop, png_bytep) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->rows_left > 0 && --source->rows_left == 0) source->past_pixels = true;
}

// The rows the image data holds: an interlaced picture's passes have their
// own, and a pass without columns has none.
png_uint_32 StoredRows(png_uint_32 width, png_uint_32 height, bool interlaced) {
    if (!interlaced) return height;
    png_uint_32 rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
    }
    return rows;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// True when read. Only plain locals here: whatever has a destructor is the
// caller's (see PngState).
bool ReadPngPixels(PngSource* file, PngReader* reader, PngState* state, Picture* picture,
                   std::vector<png_bytep>* rows, std::string* size_problem, int* file_width, int* file_height) {
    png_structp png = reader->png;
    png_infop info = reader->info;
    if (setjmp(state->jump)) return false;
    png_set_read_fn(png, file, PngRead);
    png_set_sig_bytes(png, kPngSignatureBytes);  // already read
    // The samples are taken as stored: with a gamma chunk the library would
    // composite in linear light, giving other colours than a PNG without one.
    static const png_byte kColourChunks[] = {'g', 'A', 'M', 'A', 0, 's', 'R', 'G', 'B', 0,
                                             'c', 'H', 'R', 'M', 0, 'i', 'C', 'C', 'P', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kColourChunks, 4);
    // Our own limit is checked below; the library's must not stop it first.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    *file_width = static_cast<int>(std::min<png_uint_32>(width, 0x7fffffff));
    *file_height = static_cast<int>(std::min<png_uint_32>(height, 0x7fffffff));
    *size_problem = SizeProblem(width, height);
    if (!size_problem->empty()) return false;
    // Everything becomes 8-bit RGB: palettes and low depths expanded,
    // transparency composited over black at the file's own precision, then
    // 16-bit samples rounded to 8.
    png_set_expand(png);
    png_color_16 black{};
    png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, PngRowDecoded);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t{width} * 3) {
        std::snprintf(state->message, sizeof state->message, "unexpected pixel layout after decoding");
        return false;
    }
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->rgb.resize(size_t{width} * height * 3);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = picture->rgb.data() + size_t{y} * width * 3;
    file->rows_left = StoredRows(width, height, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
    png_read_image(png, rows->data());
    // What follows the pixels cannot change them: it is not read.
    return true;
}

}  // namespace

bool IsPngSignature(const uint8_t* bytes, size_t size) {
    return size >= size_t{kPngSignatureBytes} && png_sig_cmp(bytes, 0, kPngSignatureBytes) == 0;
}

ReadResult ReadPng(std::FILE* file, Picture* picture) {
    PngState state;
    PngSource source{.file = file, .state = &state};
    source.ahead_size = std::fread(source.ahead, 1, sizeof source.ahead, file);
    // Length 13, "IHDR", width and height big-endian.
    const auto be32 = [&source](size_t at) {
        return uint32_t{source.ahead[at]} << 24 | uint32_t{source.ahead[at + 1]} << 16 |
               uint32_t{source.ahead[at + 2]} << 8 | source.ahead[at + 3];
    };
    if (source.ahead_size == sizeof source.ahead && std::memcmp(source.ahead + 4, "IHDR", 4) == 0) {
        const std::string problem = SizeProblem(be32(8), be32(12));
        if (!problem.empty()) return BadPicture(problem);
    }
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!reader.png) return BadPicture("out of memory");
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) return BadPicture("out of memory");
    std::string size_problem;
    std::vector<png_bytep> rows;
    ReadResult result;
    const bool read = ReadPngPixels(&source, &reader, &state, picture, &rows, &size_problem, &result.file_width,
                                    &result.file_height);
    if (read) {
        result.status = ReadStatus::kRead;
        return result;
    }
    const bool truncated = std::feof(file) || std::strstr(state.message, "end of file");
    return FailedPixels(result, picture, size_problem, state.beyond_limits, state.message,
                        (truncated ? "truncated PNG: " : "corrupt PNG: ") + std::string(state.message));
}

}  // namespace picture_import
