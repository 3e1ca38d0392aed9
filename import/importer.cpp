#include "import/importer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "import/bmp_write.h"
#include "import/quantise.h"
#include "import/write_whole.h"
#include "palette/fixed_layout.h"
#include "platform/monitor.h"

namespace picture_import {
namespace {

ImportResult Fail(int code, const std::string& file, const std::string& reason) {
    return {.exit_code = code, .message = file + ": " + reason};
}

// The frame the picture is fitted into, for a picture of WIDTH x HEIGHT.
void FrameFor(const ImportOptions& options, int width, int height, int* frame_width, int* frame_height) {
    if (options.form == Form::kFixed) {
        *frame_width = kFixedWidth;
        *frame_height = kFixedHeight;
    } else if (options.width > 0) {
        *frame_width = options.width;
        *frame_height = options.height;
    } else {
        FittedSize(width, height, kFixedWidth, kFixedHeight, PixelAspect(options), frame_width, frame_height);
    }
}

}  // namespace

double PixelAspect(const ImportOptions& options) {
    const bool beyond_320x200 =
        options.form != Form::kFixed && (options.width > kFixedWidth || options.height > kFixedHeight);
    if (options.square_pixels || beyond_320x200) return 1.0;
    const pc::PixelAspect shape = pc::PixelAspectOf(kFixedWidth, kFixedHeight);
    return double(shape.width) / shape.height;
}

ImportResult Import(const ImportOptions& options) try {
    if (SameFile(options.in, options.out)) {
        return Fail(kBadInputExitCode, options.out, "it is the picture being read: name another file to write");
    }
    Picture source;
    const ReadResult read = ReadPicture(options.in, &source, [&options](int width, int height) {
        int frame_width = 0, frame_height = 0;
        FrameFor(options, width, height, &frame_width, &frame_height);
        const Placement p = Place(width, height, frame_width, frame_height, options.fit, PixelAspect(options));
        return ReadHint{.min_scale_x = p.width / p.source_width, .min_scale_y = p.height / p.source_height};
    });
    if (read.status == ReadStatus::kCannotOpen) return Fail(kCannotOpenExitCode, options.in, read.reason);
    if (read.status != ReadStatus::kRead) return Fail(kBadInputExitCode, options.in, read.reason);

    // The frame and the placement follow the file's own size; a JPEG decoded
    // smaller only scales the part of the source shown.
    int frame_width = 0, frame_height = 0;
    FrameFor(options, read.file_width, read.file_height, &frame_width, &frame_height);
    Placement at =
        Place(read.file_width, read.file_height, frame_width, frame_height, options.fit, PixelAspect(options));
    const double decoded_x = double(source.width) / read.file_width;
    const double decoded_y = double(source.height) / read.file_height;
    at.source_x *= decoded_x;
    at.source_width = std::min(at.source_width * decoded_x, source.width - at.source_x);
    at.source_y *= decoded_y;
    at.source_height = std::min(at.source_height * decoded_y, source.height - at.source_y);
    const Picture fitted = Resample(source, at);
    source = Picture{};
    Picture framed{.width = frame_width, .height = frame_height, .rgb = {}};
    framed.rgb.assign(size_t(frame_width) * size_t(frame_height) * 3, 0);
    for (int y = 0; y < at.height; ++y) {
        std::memcpy(framed.rgb.data() + (size_t(at.y + y) * size_t(frame_width) + size_t(at.x)) * 3,
                    fitted.rgb.data() + size_t(y) * size_t(at.width) * 3, size_t(at.width) * 3);
    }

    std::vector<uint8_t> bytes;
    if (options.form == Form::kTwentyFourBit) {
        bytes = TwentyFourBitFile(framed);
    } else {
        Indexed indexed;
        std::string error;
        const QuantiseOptions quantise{.colours = options.colours,
                                       .dither = options.dither,
                                       .entry_zero = options.dark0 ? EntryZero::kDarkest : EntryZero::kBlack};
        if (!Quantise(framed, at.x, at.y, at.width, at.height, quantise, &indexed, &error)) {
            return Fail(kBadInputExitCode, options.in, error);
        }
        switch (options.form) {
            case Form::kFixed: bytes = FixedLayoutFile(indexed); break;
            case Form::kEightBit: bytes = EightBitFile(indexed); break;
            case Form::kRle8: bytes = Rle8File(indexed); break;
            case Form::kTwentyFourBit: break;
        }
    }
    const Written written = WriteWhole(options.out, bytes);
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
