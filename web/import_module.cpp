// The page's importer: a PNG read by the importer's own reader
// (import/png_read.h), or the pixels the browser decoded of any other picture
// (web/import_picture.js), to the BMP file of a form, by the importer's own
// fit, resampling, palette and writer (import/convert.h), as ./vgalab import
// makes it from the file. A module of its own, loaded only when a picture is
// imported.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "import/convert.h"
#include "import/png_read.h"

namespace {

using namespace picture_import;

// One import at a time: the page's pixels in, the file and its account out.
struct PageImport {
    Picture picture;
    std::vector<uint8_t> file;  // a PNG's bytes, for the importer's reader
    std::vector<uint8_t> rgba;
    Converted converted;
    std::string account;
};
PageImport& Current() {
    static PageImport import;
    return import;
}

// Over black as libpng composites an 8-bit sample: value * alpha / 255, rounded.
uint8_t OverBlack(uint8_t value, uint8_t alpha) {
    const unsigned product = unsigned{value} * alpha + 128;
    return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

std::string Grouped(size_t number) {
    std::string digits = std::to_string(number);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
    return digits;
}

std::string Account(const std::string& form, int width, int height, const Converted& converted,
                    const ImportOptions& options) {
    const Placement& at = converted.at;
    std::string text = std::to_string(width) + " x " + std::to_string(height) + " to " + form + ": " +
                       std::to_string(at.frame_width) + " x " + std::to_string(at.frame_height);
    if (at.width != at.frame_width || at.height != at.frame_height) {
        text += ", the picture " + std::to_string(at.width) + " x " + std::to_string(at.height) + " at (" +
                std::to_string(at.x) + ", " + std::to_string(at.y) + ") between black bars";
    }
    if (converted.colours > 0) {
        text += ", " + std::to_string(converted.colours) + " colours" + (options.dither ? ", dithered" : "");
    }
    return text + ", " + Grouped(converted.bytes.size()) + " bytes";
}

}  // namespace

extern "C" {

// Room for the RGBA pixels of a picture of WIDTH x HEIGHT, as the browser
// decoded them (not premultiplied): a picture that is no PNG; null when the importer refuses that size,
// the account saying why.
EMSCRIPTEN_KEEPALIVE uint8_t* vgalab_import_pixels(int width, int height) {
    PageImport& import = Current();
    import = PageImport{};
    import.account = SizeProblem(width, height);
    if (!import.account.empty()) return nullptr;
    try {
        import.picture.width = width;
        import.picture.height = height;
        import.rgba.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        import = PageImport{};
        import.account = "out of memory";
        return nullptr;
    }
    return import.rgba.data();
}

// Room for a PNG file of SIZE bytes, for vgalab_import_read_png; null when
// there is not room, the account saying so.
EMSCRIPTEN_KEEPALIVE uint8_t* vgalab_import_png(int size) {
    PageImport& import = Current();
    import = PageImport{};
    try {
        import.file.resize(size > 0 ? size_t(size) : 0);
    } catch (const std::bad_alloc&) {
        import = PageImport{};
        import.account = "out of memory";
        return nullptr;
    }
    return import.file.data();
}

// Reads the PNG given (vgalab_import_png) as the native importer does: 1,
// or 0 with the account saying why not, in the importer's words.
EMSCRIPTEN_KEEPALIVE int vgalab_import_read_png() {
    PageImport& import = Current();
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Closer> file(
        import.file.empty() ? nullptr : fmemopen(import.file.data(), import.file.size(), "rb"));
    uint8_t signature[kPngSignatureBytes] = {};
    if (!file || std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        !IsPngSignature(signature, sizeof signature)) {
        import.account = "not a PNG picture";
        return 0;
    }
    ReadResult read;
    try {
        read = ReadPng(file.get(), &import.picture);
    } catch (const std::bad_alloc&) {
        read = {.status = ReadStatus::kBadPicture, .reason = "out of memory"};
    }
    import.file = {};
    if (read.status == ReadStatus::kRead) return 1;
    import.picture = Picture{};
    import.account = read.reason;
    return 0;
}

// The pixels given to FORM (a --form name) at the form's own defaults:
// kImportedExitCode; kBadInputExitCode, or kUsageExitCode for a name that is
// no form, with the account saying why.
EMSCRIPTEN_KEEPALIVE int vgalab_import(const char* form) {
    PageImport& import = Current();
    ImportOptions options;
    const std::optional<Form> named = FormNamed(form);
    if (!named) {
        import.account = std::string("no form ") + form + ": not fixed, 8bit, rle8 or 24bit";
        return kUsageExitCode;
    }
    options.form = *named;
    if (import.rgba.empty() && import.picture.rgb.empty()) {
        import.account = "no pixels given (vgalab_import_pixels or vgalab_import_read_png first)";
        return kBadInputExitCode;
    }
    try {
        Picture& picture = import.picture;
        if (!import.rgba.empty()) {
            picture.rgb.resize(import.rgba.size() / 4 * 3);
            for (size_t i = 0, j = 0; i < import.rgba.size(); i += 4, j += 3) {
                for (size_t c = 0; c < 3; ++c) picture.rgb[j + c] = OverBlack(import.rgba[i + c], import.rgba[i + 3]);
            }
            import.rgba = {};
        }
        const int width = picture.width, height = picture.height;
        std::string error;
        if (!Convert(options, &picture, width, height, &import.converted, &error)) {
            import.account = error;
            return kBadInputExitCode;
        }
        import.account = Account(form, width, height, import.converted, options);
    } catch (const std::bad_alloc&) {
        import.converted = Converted{};
        import.account = "out of memory";
        return kBadInputExitCode;
    }
    return kImportedExitCode;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* vgalab_import_file() { return Current().converted.bytes.data(); }
EMSCRIPTEN_KEEPALIVE int vgalab_import_file_size() { return static_cast<int>(Current().converted.bytes.size()); }
EMSCRIPTEN_KEEPALIVE const char* vgalab_import_account() { return Current().account.c_str(); }

}  // extern "C"
