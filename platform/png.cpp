/*
 * Writes a Picture to a PNG file and reads one back through libpng, with one byte a pixel and a
 * palette, or three bytes of RGB. Rows lie in the pixel buffer from the top down without padding,
 * and both directions work out the same stride. libpng reports an error by jumping back to the
 * setjmp in the function that called it, where the cleanup is done and false returned.
 */
#include "platform/png.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace pc {
namespace {

// Closes the file on every way out of ReadPng. It is built before the setjmp there, so a jump back
// does not skip its destructor.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool WritePng(const Picture& picture, const std::string& path, std::string* error) {
    // The process id keeps two processes writing the same path off each other's temporary file. It
    // lies in the same folder as the target, since a rename cannot cross file systems.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + temp;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in any libpng call below lands here a second time, with setjmp returning nonzero.
    // The jump runs no destructors, so no object that needs one may be alive between here and the
    // last libpng call.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(temp.c_str());
        *error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, f);
    // Pictures are written at every key read: fast compression is enough.
    png_set_compression_level(png, 1);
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
        // The palette has to be set before png_write_info, which writes it out ahead of the rows.
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * (picture.indexed ? 1 : 3);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + stride * static_cast<size_t>(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first; the
    // rename is tried only once the close has succeeded.
    if (std::fclose(f) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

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
    // Grey, alpha and 16-bit pictures are turned away before *picture is touched, so the stride
    // below needs only the two cases.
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
        // A PNG palette may hold fewer than 256 colours; entries from count on keep what the
        // caller's picture had.
        for (int i = 0; i < count && i < 256; ++i) {
            picture->palette[i][0] = colours[i].red;
            picture->palette[i][1] = colours[i].green;
            picture->palette[i][2] = colours[i].blue;
        }
    }
    const size_t stride = static_cast<size_t>(picture->width) * (picture->indexed ? 1 : 3);
    // Sized before the first row is read, as png_read_row writes a full stride at the pointer it
    // gets: for 320 RGB pixels 960 bytes, row 2 starting at byte 1920.
    picture->pixels.assign(stride * static_cast<size_t>(picture->height), 0);
    for (int y = 0; y < picture->height; ++y) {
        png_read_row(png, picture->pixels.data() + stride * static_cast<size_t>(y), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace pc
