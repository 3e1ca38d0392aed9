#include <png.h>
#include <sys/stat.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstddef>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string_view>

#include "import/picture.h"

namespace picture_import {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr int kPngSignatureBytes = 8;
constexpr size_t kPngIhdrBytes = 8 + 13;  // the first chunk's length and type, and IHDR's 13 bytes
constexpr long kMaxJpegDecoderBytes = long{512} * 1024 * 1024;
// A JPEG of several scans may repeat them without end, each one more pass
// over all its blocks. The decode is stopped past these limits, counted as it
// goes in units of about a nanosecond of one core (the most that each kind of
// scan and data took on 8192 x 8192 files), so that any file is done or
// refused in about 1.6 s, and the same way on every machine. A 64-megapixel
// photo of quality 90 in libjpeg's own progression comes to about 0.7 G
// units (quality 98: 1.5 G); encoders write 1 to 20 scans.
constexpr int kMaxJpegScans = 1000;
constexpr int64_t kMaxJpegWork = 1'600'000'000;
constexpr int64_t kWorkPerBlock = 40;               // each 8 x 8 block of each scan
constexpr int64_t kWorkPerRefinedCoefficient = 1;   // and each of its band, when a scan refines AC bits
constexpr int64_t kWorkPerProgressiveByte = 50;
constexpr int64_t kWorkPerSequentialByte = 11;

ReadResult Bad(const std::string& reason) { return {.status = ReadStatus::kBadPicture, .reason = reason}; }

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
        if (!problem.empty()) return Bad(problem);
    }
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!reader.png) return Bad("out of memory");
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) return Bad("out of memory");
    std::string size_problem;
    std::vector<png_bytep> rows;
    ReadResult result;
    const bool read = ReadPngPixels(&source, &reader, &state, picture, &rows, &size_problem, &result.file_width,
                                    &result.file_height);
    if (read) {
        result.status = ReadStatus::kRead;
        return result;
    }
    result.status = ReadStatus::kBadPicture;
    if (!size_problem.empty()) {
        result.reason = size_problem;
    } else if (state.beyond_limits) {
        result.reason = state.message;
    } else if (std::feof(file) || std::strstr(state.message, "end of file")) {
        result.reason = std::string("truncated PNG: ") + state.message;
    } else {
        result.reason = std::string("corrupt PNG: ") + state.message;
    }
    picture->rgb.clear();
    return result;
}

struct JpegState {
    jpeg_error_mgr manager;  // first: the library's pointer is cast back to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool truncated = false;
    bool beyond_limits = false;  // message is the whole reason
};

struct JpegProgress {
    jpeg_progress_mgr manager{};  // first: the library's pointer is cast back to this
    JpegState* state = nullptr;
    const uint8_t* data = nullptr;
    int scan = 0;       // the last one charged
    size_t bytes = 0;   // of the data charged
    int64_t work = 0;
};

// The message is the reason already. Nothing with a destructor may be alive
// in the monitor's frame: the jump skips it.
[[noreturn]] void JpegBeyondLimits(JpegState* state) {
    state->beyond_limits = true;
    std::longjmp(state->jump, 1);
}

// Called before each row of input the library decodes, and each new scan:
// the scan's blocks are charged before it starts, the data as it is read.
void JpegMonitor(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* progress = reinterpret_cast<JpegProgress*>(common->progress);
    if (cinfo->input_scan_number != progress->scan) {
        progress->scan = cinfo->input_scan_number;
        if (progress->scan > kMaxJpegScans) {
            std::snprintf(progress->state->message, sizeof progress->state->message, "the JPEG has more than %d scans",
                          kMaxJpegScans);
            JpegBeyondLimits(progress->state);
        }
        const int64_t blocks = int64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan * cinfo->blocks_in_MCU;
        const bool refines_ac = cinfo->progressive_mode && cinfo->Ah > 0 && cinfo->Ss > 0;
        const int64_t band = refines_ac ? cinfo->Se - cinfo->Ss + 1 : 0;
        progress->work += blocks * (kWorkPerBlock + band * kWorkPerRefinedCoefficient);
    }
    const auto read = static_cast<size_t>(cinfo->src->next_input_byte - progress->data);
    if (read > progress->bytes) {
        const int64_t per_byte = cinfo->progressive_mode ? kWorkPerProgressiveByte : kWorkPerSequentialByte;
        progress->work += static_cast<int64_t>(read - progress->bytes) * per_byte;
        progress->bytes = read;
    }
    if (progress->work > kMaxJpegWork) {
        std::snprintf(progress->state->message, sizeof progress->state->message, "%s",
                      "decoding the JPEG is too much work (its scans and data come to more than about 1.6 s on one "
                      "core)");
        JpegBeyondLimits(progress->state);
    }
}

[[noreturn]] void JpegError(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<JpegState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// The library goes on past corrupt data with a warning, filling in what it
// could not read (grey where the data ran out): a picture to refuse. Only its
// notes on an unknown JFIF revision and Adobe transform are no fault of the data.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    auto* state = reinterpret_cast<JpegState*>(cinfo->err);
    state->truncated = code == JWRN_JPEG_EOF;
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// "Corrupt JPEG data: bad Huffman code" as "bad Huffman code".
std::string JpegReason(const char* message) {
    std::string reason = message;
    constexpr std::string_view kCorrupt = "Corrupt JPEG data: ";
    if (reason.starts_with(kCorrupt)) reason.erase(0, kCorrupt.size());
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1]))) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return reason;
}

struct JpegReader {
    jpeg_decompress_struct cinfo{};
    bool created = false;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// Adobe's CMYK JPEGs store the inks inverted: 255 is no ink.
void CmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = cmyk[3];
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>((cmyk[c] * k + 127) / 255);
    }
}

bool ReadJpegPixels(const uint8_t* data, size_t size, JpegReader* reader, JpegState* state, JpegProgress* progress,
                    Picture* picture, const HintFor& hint, std::string* size_problem, int* file_width,
                    int* file_height, std::vector<uint8_t>* row) {
    jpeg_decompress_struct* cinfo = &reader->cinfo;
    if (setjmp(state->jump)) return false;
    progress->manager.progress_monitor = JpegMonitor;
    progress->state = state;
    progress->data = data;
    cinfo->progress = &progress->manager;
    // A progressive JPEG holds all its coefficients while it decodes; past
    // this the library stops with an error instead of taking more.
    cinfo->mem->max_memory_to_use = kMaxJpegDecoderBytes;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    *file_width = static_cast<int>(cinfo->image_width);
    *file_height = static_cast<int>(cinfo->image_height);
    *size_problem = SizeProblem(cinfo->image_width, cinfo->image_height);
    if (!size_problem->empty()) return false;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The library scales by n/8 in the transform itself (at 1/8 each pixel is
    // its 8 x 8 block's mean): the smallest n that keeps the detail asked for.
    if (hint) {
        const ReadHint want = hint(*file_width, *file_height);
        const double need = std::max(want.min_scale_x, want.min_scale_y);
        unsigned numerator = 1;
        while (numerator < 8 && numerator < need * 8.0) ++numerator;
        cinfo->scale_num = numerator;
        cinfo->scale_denom = 8;
    }
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(cinfo);
    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    picture->width = width;
    picture->height = height;
    picture->rgb.resize(size_t(width) * size_t(height) * 3);
    row->resize(size_t(width) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* out = picture->rgb.data() + size_t(cinfo->output_scanline) * size_t(width) * 3;
        JSAMPROW target = cmyk ? row->data() : out;
        if (jpeg_read_scanlines(cinfo, &target, 1) != 1) {
            std::snprintf(state->message, sizeof state->message, "the decoder stopped early");
            return false;
        }
        if (cmyk) CmykRowToRgb(row->data(), out, width);
    }
    // A file of several scans may end, EOI and all, before a component had
    // one: the library leaves it flat without a word. Its quantisation table
    // is taken when its first scan starts.
    for (int c = 0; c < cinfo->num_components; ++c) {
        if (cinfo->comp_info[c].quant_table == nullptr) {
            std::snprintf(state->message, sizeof state->message, "no scan holds component %d", c + 1);
            return false;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

ReadResult ReadJpeg(std::FILE* file, const uint8_t* magic, size_t magic_bytes, Picture* picture,
                    const HintFor& hint, const ReadLimits& limits) {
    const size_t most = limits.jpeg_file_bytes;
    const std::string too_large = "the JPEG file is larger than " + std::to_string(most >> 20) + " MiB";
    struct stat st {};
    const bool regular = ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && static_cast<uint64_t>(st.st_size) > most) return Bad(too_large);
    // The file is read (a pipe's as well: it cannot be rewound after its first
    // bytes were looked at) into one block, never grown nor initialised: a
    // file's size and a byte (the end is seen at once), a pipe's the limit and
    // a byte, whose pages the system gives only as they are filled. Memory
    // follows the bytes read, none is copied, and reading stops one byte past
    // the limit.
    const size_t expected = regular ? static_cast<size_t>(st.st_size) + 1 : most + 1;
    const size_t capacity = std::max(expected, magic_bytes);
    const std::unique_ptr<uint8_t[]> data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    std::memcpy(data.get(), magic, magic_bytes);
    size_t size = magic_bytes;
    while (size < capacity) {
        const size_t got = std::fread(data.get() + size, 1, capacity - size, file);
        if (got == 0) break;
        size += got;
    }
    if (size > most) return Bad(too_large);
    // Its end not reached: a file that grew while it was read is not decoded in part.
    if (regular && size == capacity) return {.status = ReadStatus::kCannotOpen, .reason = "the file grew while it was read"};
    if (std::ferror(file)) return {.status = ReadStatus::kCannotOpen, .reason = "cannot read the file"};
    JpegState state;
    JpegProgress progress;
    JpegReader reader;
    reader.cinfo.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = JpegError;
    state.manager.emit_message = JpegMessage;
    jpeg_create_decompress(&reader.cinfo);
    reader.created = true;
    std::string size_problem;
    std::vector<uint8_t> row;
    ReadResult result;
    if (ReadJpegPixels(data.get(), size, &reader, &state, &progress, picture, hint, &size_problem, &result.file_width,
                       &result.file_height, &row)) {
        result.status = ReadStatus::kRead;
        return result;
    }
    result.status = ReadStatus::kBadPicture;
    if (!size_problem.empty()) {
        result.reason = size_problem;
    } else if (state.beyond_limits) {
        result.reason = state.message;
    } else {
        const int code = state.manager.msg_code;
        if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
            result.reason = "decoding the JPEG needs more than " + std::to_string(kMaxJpegDecoderBytes >> 20) + " MiB";
        } else {
            result.reason = (state.truncated ? "truncated JPEG: " : "corrupt JPEG: ") + JpegReason(state.message);
        }
    }
    picture->rgb.clear();
    return result;
}

}  // namespace

ReadResult ReadPicture(const std::string& path, Picture* picture, const HintFor& hint, const ReadLimits& limits) {
    *picture = Picture{};
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return {.status = ReadStatus::kCannotOpen, .reason = std::string("cannot open: ") + std::strerror(errno)};
    uint8_t magic[kPngSignatureBytes] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file.get());
    if (std::ferror(file.get())) {
        return {.status = ReadStatus::kCannotOpen, .reason = std::string("cannot read: ") + std::strerror(errno)};
    }
    if (got == 0) return Bad("empty file, not a PNG or JPEG picture");
    if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) return ReadPng(file.get(), picture);
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        return ReadJpeg(file.get(), magic, got, picture, hint, limits);
    }
    return Bad("not a PNG or JPEG picture");
}

}  // namespace picture_import
