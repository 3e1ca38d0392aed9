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
#include "import/png_read.h"

namespace picture_import {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
    if (regular && static_cast<uint64_t>(st.st_size) > most) return BadPicture(too_large);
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
    if (size > most) return BadPicture(too_large);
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
    const int code = state.manager.msg_code;
    const std::string reason =
        code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY
            ? "decoding the JPEG needs more than " + std::to_string(kMaxJpegDecoderBytes >> 20) + " MiB"
            : (state.truncated ? "truncated JPEG: " : "corrupt JPEG: ") + JpegReason(state.message);
    return FailedPixels(result, picture, size_problem, state.beyond_limits, state.message, reason);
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
    if (got == 0) return BadPicture("empty file, not a PNG or JPEG picture");
    if (IsPngSignature(magic, got)) return ReadPng(file.get(), picture);
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        return ReadJpeg(file.get(), magic, got, picture, hint, limits);
    }
    return BadPicture("not a PNG or JPEG picture");
}

}  // namespace picture_import
