/*
 * Turns decoded pixels into the bytes of a BMP file, all in memory. Convert settles the frame,
 * then the picture's rectangle in it, resamples, copies the result onto black, and hands that to
 * the 24-bit writer or through the quantiser to a palette writer. FrameFor and PixelAspect need no
 * pixels and keep no state, so the importer can ask them for the same geometry before anything is
 * decoded.
 */
#include "import/convert.h"

#include <algorithm>
#include <cstring>

#include "import/bmp_write.h"
#include "import/quantise.h"
#include "palette/fixed_layout.h"
#include "platform/devices/monitor.h"

namespace picture_import {

std::optional<Form> FormNamed(const std::string& name) {
    if (name == "fixed") return Form::kFixed;
    if (name == "8bit") return Form::kEightBit;
    if (name == "rle8") return Form::kRle8;
    if (name == "24bit") return Form::kTwentyFourBit;
    return std::nullopt;
}

// Only the width tells whether a size was given, so both sides are to be set or neither.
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

// One side past the limit is enough: 300 x 240 gets square pixels, 320 x 200 does not.
double PixelAspect(const ImportOptions& options) {
    const bool beyond_320x200 =
        options.form != Form::kFixed && (options.width > kFixedWidth || options.height > kFixedHeight);
    if (options.square_pixels || beyond_320x200) return 1.0;
    const pc::PixelAspect shape = pc::PixelAspectOf(kFixedWidth, kFixedHeight);
    return double(shape.width) / shape.height;
}

bool Convert(const ImportOptions& options, Picture* source, int file_width, int file_height, Converted* out,
             std::string* error) {
    // The frame and the placement follow the file's own size; a JPEG decoded
    // smaller only scales the part of the source shown.
    int frame_width = 0, frame_height = 0;
    FrameFor(options, file_width, file_height, &frame_width, &frame_height);
    Placement at = Place(file_width, file_height, frame_width, frame_height, options.fit, PixelAspect(options));
    // A file 4000 pixels wide decoded to 500 gives 0.125, so a source_x of 800 becomes 100.
    const double decoded_x = double(source->width) / file_width;
    const double decoded_y = double(source->height) / file_height;
    at.source_x *= decoded_x;
    // Needs source_x already scaled; the minimum keeps rounding from carrying the right edge past
    // the decoded pixels.
    at.source_width = std::min(at.source_width * decoded_x, source->width - at.source_x);
    at.source_y *= decoded_y;
    at.source_height = std::min(at.source_height * decoded_y, source->height - at.source_y);
    const Picture fitted = Resample(*source, at);
    *source = Picture{};
    Picture framed{.width = frame_width, .height = frame_height, .rgb = {}};
    framed.rgb.assign(size_t(frame_width) * size_t(frame_height) * 3, 0);
    // Row by row, since the frame may be wider than the picture: with at.x 40 each copy starts 120
    // bytes into its frame row.
    for (int y = 0; y < at.height; ++y) {
        std::memcpy(framed.rgb.data() + (size_t(at.y + y) * size_t(frame_width) + size_t(at.x)) * 3,
                    fitted.rgb.data() + size_t(y) * size_t(at.width) * 3, size_t(at.width) * 3);
    }
    out->at = at;
    out->colours = 0;
    if (options.form == Form::kTwentyFourBit) {
        out->bytes = TwentyFourBitFile(framed);
        return true;
    }
    Indexed indexed;
    const QuantiseOptions quantise{.colours = options.colours,
                                   .dither = options.dither,
                                   .entry_zero = options.dark0 ? EntryZero::kDarkest : EntryZero::kBlack};
    // On failure out already holds the placement and 0 colours, but its bytes are unchanged.
    if (!Quantise(framed, at.x, at.y, at.width, at.height, quantise, &indexed, error)) return false;
    out->colours = indexed.palette.size();
    switch (options.form) {
        case Form::kFixed: out->bytes = FixedLayoutFile(indexed); break;
        case Form::kEightBit: out->bytes = EightBitFile(indexed); break;
        case Form::kRle8: out->bytes = Rle8File(indexed); break;
        // Returned above; listed so that the switch names every Form.
        case Form::kTwentyFourBit: break;
    }
    return true;
}

}  // namespace picture_import
