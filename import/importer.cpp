/*
 * Carries one import from the input path to the output path and turns whatever stops it into an
 * exit code and a message. Decoding, conversion and writing run in that order, each only after the
 * one before succeeded, so a picture that fails to decode never reaches the writer.
 */
#include "import/importer.h"

#include <new>

#include "import/convert.h"
#include "import/write_whole.h"
#include "platform/outputs/output_file.h"

namespace picture_import {
namespace {

ImportResult Fail(int code, const std::string& file, const std::string& reason) {
    return {.exit_code = code, .message = file + ": " + reason};
}

}  // namespace

// The try spans the whole body, so a failed allocation at any step ends as exit code 1.
ImportResult Import(const ImportOptions& options) try {
    if (pc::SameFile(options.in, options.out)) {
        return Fail(kBadInputExitCode, options.out, "it is the picture being read: name another file to write");
    }
    Picture source;
    // Asked once a JPEG's size is known and before its pixels are decoded: 3200 x 2400 on 320 x
    // 200 gives 0.1 and about 0.083, and the reader, going by the larger, decodes at 1/8.
    const ReadResult read = ReadPicture(options.in, &source, [&options](int width, int height) {
        int frame_width = 0, frame_height = 0;
        FrameFor(options, width, height, &frame_width, &frame_height);
        const Placement p = Place(width, height, frame_width, frame_height, options.fit, PixelAspect(options));
        return ReadHint{.min_scale_x = p.width / p.source_width, .min_scale_y = p.height / p.source_height};
    });
    if (read.status == ReadStatus::kCannotOpen) return Fail(kCannotOpenExitCode, options.in, read.reason);
    if (read.status != ReadStatus::kRead) return Fail(kBadInputExitCode, options.in, read.reason);

    Converted converted;
    std::string error;
    if (!Convert(options, &source, read.file_width, read.file_height, &converted, &error)) {
        return Fail(kBadInputExitCode, options.in, error);
    }
    const Written written = WriteWhole(options.out, converted.bytes);
    // Tested before the error, as both may be set.
    if (written.signal_number != 0) {
        // Before the rename OUT is as it was, as when a signal ends the decoding: nothing to say.
        return {.exit_code = SignalExitCode(written.signal_number),
                .message = written.error.empty() ? options.out + ": written before the signal was taken" : "",
                .signal_number = written.signal_number};
    }
    if (!written.error.empty()) return Fail(kBadInputExitCode, options.out, written.error);
    return {};
} catch (const std::bad_alloc&) {
    return Fail(kBadInputExitCode, options.in, "out of memory");
}

}  // namespace picture_import
