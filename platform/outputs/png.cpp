/*
 * Writes and reads 8-bit pictures, palette-indexed or RGB, as PNG through libpng. On the way out a
 * picture may first be enlarged by whole factors towards the monitor's shape, then it is encoded
 * row by row into an OutputFile, which takes its final name only on Commit. Reading goes straight
 * from the file into the caller's Picture. In both directions a libpng error jumps back to the
 * setjmp near the top of the function, which frees the libpng structures and reports failure.
 */
#include "platform/outputs/png.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/outputs/output_file.h"

namespace pc {
namespace {

// Closes the stream at every return of ReadPng, also when fopen gave null.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

}  // namespace

PixelAspect EnlargeFactors(int picture_width, int picture_height) {
    PixelAspect best;
    // A side of zero or less has no shape to match, and a zero height would be a divisor below;
    // the default PixelAspect is returned.
    if (picture_width <= 0 || picture_height <= 0) return best;
    // The exact ratio is used when both factors and both enlarged sides are within the limits. The
    // factors are tested first, so the sides are multiplied only by small numbers.
    const PixelAspect exact = PixelAspectOf(picture_width, picture_height);
    if (exact.width <= kMaxEnlargeFactor && exact.height <= kMaxEnlargeFactor &&
        picture_width * exact.width <= kMaxEnlargedSide && picture_height * exact.height <= kMaxEnlargedSide) {
        return exact;
    }
    // The nearest shape within the limits; the first found of equals, which is the smaller.
    double best_error = -1;
    // If a side is over the limit even at factor 1, no pair is tried and the default PixelAspect
    // stands.
    for (int fy = 1; fy <= kMaxEnlargeFactor && picture_height * fy <= kMaxEnlargedSide; ++fy) {
        for (int fx = 1; fx <= kMaxEnlargeFactor && picture_width * fx <= kMaxEnlargedSide; ++fx) {
            const double shape = static_cast<double>(picture_width) * fx / (static_cast<double>(picture_height) * fy);
            constexpr double kShape = static_cast<double>(kMonitorShapeWidth) / kMonitorShapeHeight;
            const double error = shape > kShape ? shape - kShape : kShape - shape;
            // A negative best_error means that no pair has been tried yet, so the first one is
            // taken whatever its error.
            if (best_error < 0 || error < best_error) {
                best = {fx, fy};
                best_error = error;
            }
        }
    }
    return best;
}

Picture EnlargedToAspect(const Picture& picture) {
    const PixelAspect aspect = EnlargeFactors(picture.width, picture.height);
    Picture big;
    big.indexed = picture.indexed;
    std::memcpy(big.palette, picture.palette, sizeof big.palette);
    if (aspect.width == 1 && aspect.height == 1) {
        big.width = picture.width;
        big.height = picture.height;
        big.pixels = picture.pixels;
        return big;
    }
    // With factors 5 and 6, for example, a picture of 320 by 200 becomes 1600 by 1200.
    big.width = picture.width * aspect.width;
    big.height = picture.height * aspect.height;
    // An indexed pixel is one palette index, an RGB pixel three bytes; the copying below moves
    // whole pixels of either size.
    const size_t bytes = picture.indexed ? 1 : 3;
    const size_t row = static_cast<size_t>(picture.width) * bytes;
    const size_t big_row = static_cast<size_t>(big.width) * bytes;
    big.pixels.resize(big_row * static_cast<size_t>(big.height));
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* from = picture.pixels.data() + row * static_cast<size_t>(y);
        // Source row y starts y * aspect.height rows down in the big picture: with a height factor
        // of 6, row 2 starts at row 12.
        uint8_t* to = big.pixels.data() + big_row * static_cast<size_t>(y) * static_cast<size_t>(aspect.height);
        uint8_t* at = to;
        for (int x = 0; x < picture.width; ++x, from += bytes) {
            // At a width factor of 3, the indexes 7 9 become 7 7 7 9 9 9.
            for (int i = 0; i < aspect.width; ++i, at += bytes) std::memcpy(at, from, bytes);
        }
        // The widened row is already in place as the first of its group, so it is copied
        // aspect.height - 1 times.
        for (int i = 1; i < aspect.height; ++i) std::memcpy(to + big_row * static_cast<size_t>(i), to, big_row);
    }
    return big;
}

namespace {

bool WritePicture(const Picture& picture, const std::string& path, const PngForm& form, std::string* error) {
    // Tested before Open, so a bad palette size leaves the disk untouched. It applies to RGB
    // pictures too, although they store no palette.
    if (form.palette_colours < 1 || form.palette_colours > 256) {
        *error = "cannot encode " + path + ": a palette of " + std::to_string(form.palette_colours) + " colours";
        return false;
    }
    // Each return before Commit leaves the file to its destructor, which abandons it: the
    // temporary file and the folders made for it go away.
    OutputFile file;
    if (!file.Open(path, ".tmp", error)) return false;
    std::FILE* f = file.Stream();
    if (!f) {
        *error = "cannot write " + file.Writing() + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One branch serves both a failed creation and an error in a later libpng call, which lands
    // here by longjmp. Such a jump runs no destructors, so a local that owns memory belongs before
    // this line or after the last libpng call, as file and why do.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, form.compression_level);
    const int width = picture.width;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(picture.height), 8,
                 picture.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (picture.indexed) {
        for (int i = 0; i < 256; ++i) {
            palette[i].red = picture.palette[i][0];
            palette[i].green = picture.palette[i][1];
            palette[i].blue = picture.palette[i][2];
        }
        // Only the first palette_colours entries are stored: with 16, the pixels may use indexes 0
        // to 15.
        png_set_PLTE(png, info, palette, form.palette_colours);
    }
    if (form.pixel_aspect) {
        // pHYs counts pixels per unit: the narrower pixel has more of them.
        const PixelAspect aspect = PixelAspectOf(picture.width, picture.height);
        // An aspect of 5 wide to 6 high is stored as 6 pixels per unit across and 5 down. The unit
        // is left unknown, so only the ratio counts. It is worked out from the picture as written,
        // after any enlarging.
        png_set_pHYs(png, info, static_cast<png_uint_32>(aspect.height), static_cast<png_uint_32>(aspect.width),
                     PNG_RESOLUTION_UNKNOWN);
    }
    png_text text{};
    if (form.note_keyword && form.note) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        // libpng's text fields are not const, hence the casts; png_set_text copies both strings.
        text.key = const_cast<char*>(form.note_keyword);
        text.text = const_cast<char*>(form.note);
        png_set_text(png, info, &text, 1);
    }
    // The header, palette, pixel aspect and note go out here, so they have to be set before this
    // call.
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * (picture.indexed ? 1 : 3);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are packed without padding, so pixels must hold stride * height bytes.
        png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + stride * static_cast<size_t>(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::string why;
    // The stream is buffered, so a full disk may show only when Commit flushes and closes it;
    // success is not known before then.
    if (!file.Commit(&why)) {
        *error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(const Picture& picture, const std::string& path, std::string* error, const PngForm& form) {
    if (!form.enlarge) return WritePicture(picture, path, form, error);
    return WritePicture(EnlargedToAspect(picture), path, form, error);
}

// The picture is left alone until the file's format has been accepted, but a decoding error after
// that leaves it partly filled: use it only when this returns true.
bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
    FileCloser file{std::fopen(path.c_str(), "rb")};
    if (!file.f) {
        *error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "cannot decode " + path;
        return false;
    }
    png_init_io(png, file.f);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // Grey, alpha and other bit depths are refused, not converted, because the row size below
    // counts on one or three bytes a pixel.
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_RGB)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = path + ": not an 8-bit indexed or RGB picture";
        return false;
    }
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (picture->indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        // A file may hold fewer than 256 colours; the entries after its last one keep what the
        // caller's picture had.
        for (int i = 0; i < count && i < 256; ++i) {
            picture->palette[i][0] = colours[i].red;
            picture->palette[i][1] = colours[i].green;
            picture->palette[i][2] = colours[i].blue;
        }
    }
    const size_t stride = static_cast<size_t>(picture->width) * (picture->indexed ? 1 : 3);
    // Sized in full before reading, as each row is decoded straight into its place.
    picture->pixels.assign(stride * static_cast<size_t>(picture->height), 0);
    for (int y = 0; y < picture->height; ++y) {
        png_read_row(png, picture->pixels.data() + stride * static_cast<size_t>(y), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace pc
