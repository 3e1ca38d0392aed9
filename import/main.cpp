// build/bin/vgalab-import [OPTIONS] IN OUT: a PNG or JPEG picture to a BMP file
// of the fixed layout or a plain 8-bit, RLE8 or 24-bit BMP.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "import/convert.h"
#include "import/importer.h"
#include "platform/host/settings_names.h"

namespace {

using namespace picture_import;

// The limits and exit codes are spelled out as text, so a change to the constants in decode.cpp or
// importer.h has to be made here by hand as well. The fixed size is 1078 bytes before the pixels
// plus 320 x 200 of them: 65 078.
constexpr const char* kFooter =
    "Forms: fixed (default) is the picture fitted into 320 x 200, 256 palette\n"
    "entries from byte 54, pixels from byte 1078, 65 078 bytes; 8bit, rle8 and\n"
    "24bit are plain BMPs at --size (default: the picture fitted into 320 x 200).\n"
    "The picture keeps its shape on the 4:3 monitor: the 320 x 200 modes show\n"
    "each pixel 5 wide and 6 high, so a 4:3 photo fills 320 x 200; a --size\n"
    "wider than 320 or taller than 200 is for the 640 x 480 screen, whose pixels\n"
    "are square, and --square-pixels fits any size for square pixels.\n"
    "Pictures above 32768 pixels a side or 64 Mi pixels are refused, JPEGs\n"
    "above 256 MiB, 512 MiB to decode, 1000 scans or about 1.6 s of decoding,\n"
    "and PNGs whose image data goes on more than 64 KiB past the last row.\n"
    "Exit codes: 0 written; 1 IN is not a PNG or JPEG picture, is truncated,\n"
    "corrupt, empty or too large, or OUT cannot be written; 2 IN cannot be\n"
    "opened; 64 a bad command line, or OUT a folder; 74 this help could not be\n"
    "written; 128 + n ended by signal n (130: Ctrl-C). OUT is written whole or\n"
    "not at all, its folders made when missing; OUT that is IN is refused. A\n"
    "signal before OUT is renamed into place leaves it as it was; one during the\n"
    "rename waits for it, and the run says OUT was written before it ends by it.";

// What the user typed to run the importer: ./vgalab import through the launcher.
std::string CommandName() {
    // A variable that is set but empty counts as unset. The name goes into the help and the usage
    // hint; the prefix of the error lines stays the same either way.
    const char* name = std::getenv(pc::kImportCommandVariable);
    return name && *name ? name : "vgalab-import";
}

// One to five decimal digits, as a side of --size is written.
std::optional<int> Digits(const std::string& text) {
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow an int;
    // whether the side is in range is for the caller to check. Signs, spaces and an empty text are
    // refused, leading zeros are not: "00240" is 240.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// What was printed and could not be written fails the run, as in the
// launcher: 74 with a line on stderr.
int Printed() {
    // Output to a file or pipe is buffered, so a full disk may show only when the buffer is
    // flushed.
    const bool flushed = std::fflush(stdout) == 0;
    // Kept at once, before another library call can change errno.
    const int error = errno;
    // The flush can succeed although an earlier write failed, which the stream's error flag still
    // tells. errno no longer belongs to that failure, so the line then gives no reason.
    if (flushed && !std::ferror(stdout)) return kImportedExitCode;
    std::fprintf(stderr, "vgalab-import: the output could not be written%s%s\n", flushed ? "" : ": ",
                 flushed ? "" : std::strerror(error));
    return kOutputLostExitCode;
}

// OUT names a folder: one there, or a name ending in a slash, "." or "..".
bool IsAFolder(const std::string& out) {
    const std::filesystem::path path(out);
    std::error_code error;
    // "pics/" has no filename, while "." and ".." count as filenames and are compared by hand. The
    // overload with an error code returns false instead of throwing when the path cannot be
    // examined, so a file yet to be made passes.
    return !out.empty() && (!path.has_filename() || path.filename() == "." || path.filename() == ".." ||
                            std::filesystem::is_directory(path, error));
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "vgalab-import: %s (%s --help shows the options)\n", message.c_str(), CommandName().c_str());
    return kUsageExitCode;
}

}  // namespace

// CLI11 writes into the bound variables during parse, so none of them is looked at earlier. Form,
// size and fit arrive as text and are translated afterwards; Import starts only when all the
// checks have passed, and a refused command line touches no file.
int main(int argc, char** argv) {
    ImportOptions options;
    CLI::App app("A PNG or JPEG picture to a BMP file the programs read.", CommandName());
    app.get_formatter()->column_width(26);
    app.get_formatter()->label("REQUIRED", "");  // IN and OUT are plainly needed
    std::string form = "fixed", size, fit = "contain";
    app.add_option("--form", form, "fixed (default), 8bit, rle8 or 24bit")->type_name("FORM");
    app.add_option("--size", size, "WxH of the 8bit, rle8 and 24bit forms, 1 to 2048 a side")->type_name("WxH");
    app.add_option("--fit", fit, "contain (default: all of it, black bars), cover (the frame filled, cut), stretch")
        ->type_name("HOW");
    app.add_flag("--square-pixels", options.square_pixels,
                 "fit for square pixels (the 640 x 480 screen) rather than 5:6");
    app.add_option("--colours", options.colours,
                   "palette entries of the 256-colour forms, 2 to 256 (default 256), black among them")
        ->type_name("N");
    // Two flags of their own: CLI11's negated flag shows as "--dither,--no-dither{false}".
    bool dither = false, no_dither = false;
    app.add_flag("--dither", dither, "dither the 256-colour forms (the default)");
    app.add_flag("--no-dither", no_dither, "map each pixel to its nearest entry");
    app.add_flag("--dark0", options.dark0, "the darkest palette entry at index 0 (else black)");
    app.add_option("IN", options.in, "the picture, PNG or JPEG")->required()->type_name("");
    app.add_option("OUT", options.out, "the BMP file to write")->required()->type_name("");
    app.footer(kFooter);
    // CallForHelp derives from ParseError, so its handler has to come first: otherwise asking for
    // help would end as a usage error with code 64.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return Printed();
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }
    if (dither && no_dither) return Usage("--dither and --no-dither: one or the other");
    if (IsAFolder(options.out)) {
        // Normalised for the message: "." suggests "picture.bmp" and "pics/" suggests
        // "pics/picture.bmp".
        return Usage(options.out + ": a folder; name the BMP file to write in it, e.g. " +
                     (std::filesystem::path(options.out) / "picture.bmp").lexically_normal().string());
    }
    // With neither flag this is true, the default; --dither itself matters only to the conflict
    // test above.
    options.dither = !no_dither;
    static const std::map<std::string, Fit> kFits = {
        {"contain", Fit::kContain}, {"cover", Fit::kCover}, {"stretch", Fit::kStretch}};
    const std::optional<Form> named = FormNamed(form);
    if (!named) return Usage("--form " + form + ": not fixed, 8bit, rle8 or 24bit");
    options.form = *named;
    if (!kFits.contains(fit)) return Usage("--fit " + fit + ": not contain, cover or stretch");
    options.fit = kFits.at(fit);
    // Without --size both sides stay 0, which FrameFor takes as a request to fit the picture.
    if (!size.empty()) {
        if (options.form == Form::kFixed) return Usage("--size: the fixed form is always 320x200");
        const size_t x = size.find('x');
        // The test for npos matters: npos + 1 wraps to 0, so "240" without an x would otherwise be
        // read twice and pass as 240 x 240. In "240x160x2" the height text is "160x2", which
        // Digits refuses.
        const std::optional<int> width = x == std::string::npos ? std::nullopt : Digits(size.substr(0, x));
        const std::optional<int> height = x == std::string::npos ? std::nullopt : Digits(size.substr(x + 1));
        if (!width || !height) return Usage("--size " + size + ": not WxH, e.g. 240x160");
        options.width = *width;
        options.height = *height;
        // Zero passes Digits but means "no size" to FrameFor, so it is turned away here.
        if (options.width < 1 || options.height < 1 || options.width > kMaxOutputSide ||
            options.height > kMaxOutputSide) {
            return Usage("--size " + size + ": each side 1 to " + std::to_string(kMaxOutputSide));
        }
    }
    // Checked for the 24-bit form too, though Convert does not use the number there.
    if (options.colours < 2 || options.colours > 256) {
        return Usage("--colours " + std::to_string(options.colours) + ": 2 to 256");
    }
    const ImportResult result = Import(options);
    // Printed before the signal is raised, since the process may not live past that.
    if (!result.message.empty()) std::fprintf(stderr, "vgalab-import: %s\n", result.message.c_str());
    if (result.signal_number != 0) {
        // Ended by the signal itself, so that a shell's loop stops as it would have.
        std::signal(result.signal_number, SIG_DFL);
        // Should the default action not end the process, the return below still gives 128 + n.
        std::raise(result.signal_number);
    }
    return result.exit_code;
}
