/*
 * Converts an RGB picture to palette indices with libimagequant, then orders the palette so that
 * entry 0 is black or the darkest colour. When black is needed it is reserved before the palette
 * is sought, found again by its exact value and painted over the bars. The swap into entry 0 comes
 * last, because it renumbers the pixels and so makes any index found earlier stale. A failure
 * returns false with its message in the error string, and the output may by then be partly filled.
 */
#include "import/quantise.h"

#include <libimagequant.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <memory>

namespace picture_import {
namespace {

// One step faster than libimagequant's default 4: a 12-megapixel photo that
// fills the fixed frame is imported in 0.20 s rather than 0.24 (the bench's
// Jpeg12Mp), its PSNR within 0.05 dB (6 and up are 1.7 dB worse dithered).
constexpr int kQuantiserSpeed = 5;

struct AttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

}  // namespace

void MoveToZero(Indexed* picture, size_t entry) {
    if (entry == 0 || entry >= picture->palette.size()) return;
    std::swap(picture->palette[0], picture->palette[entry]);
    // An index fits a byte because a palette has at most 256 entries.
    const uint8_t from = static_cast<uint8_t>(entry);
    // Both directions are exchanged in one pass: with entry 5, pixels 5 0 7 become 0 5 7. Two
    // separate replacements would merge the two colours.
    for (uint8_t& p : picture->pixels) {
        if (p == from) {
            p = 0;
        } else if (p == 0) {
            p = from;
        }
    }
}

void DarkestToZero(Indexed* picture) {
    // With an empty palette this stays 0, and MoveToZero then returns without touching anything.
    size_t darkest = 0;
    for (size_t i = 1; i < picture->palette.size(); ++i) {
        if (LuminanceOf(picture->palette[i]) < LuminanceOf(picture->palette[darkest])) darkest = i;
    }
    MoveToZero(picture, darkest);
}

bool Quantise(const Picture& picture, int x, int y, int width, int height, const QuantiseOptions& options,
              Indexed* out, std::string* error) {
    const size_t count = size_t(picture.width) * size_t(picture.height);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) rgba[i * 4 + size_t(c)] = picture.rgb[i * 3 + size_t(c)];
        rgba[i * 4 + 3] = 255;
    }
#ifdef _OPENMP
    // One thread: for a picture of this size the quantiser's worker threads
    // cost far more (they spin on every core) than they save.
    omp_set_num_threads(1);
#endif
    const bool bars = x > 0 || y > 0 || width < picture.width || height < picture.height;
    const bool black_zero = options.entry_zero == EntryZero::kBlack;
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr) {
        *error = "the quantiser could not start";
        return false;
    }
    liq_set_max_colors(attr.get(), options.colours);
    liq_set_speed(attr.get(), kQuantiserSpeed);
    // The image refers to the rgba buffer instead of copying it, so that vector is declared
    // earlier and outlives it.
    std::unique_ptr<liq_image, ImageFree> image(
        liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
    if (!image) {
        *error = "the quantiser refused the picture";
        return false;
    }
    // Without the reservation a near-black could stand in for black, and the exact search below
    // would fail.
    if (bars || black_zero) liq_image_add_fixed_color(image.get(), liq_color{.r = 0, .g = 0, .b = 0, .a = 255});
    liq_result* raw_result = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw_result) != LIQ_OK || !raw_result) {
        *error = "the quantiser found no palette";
        return false;
    }
    std::unique_ptr<liq_result, ResultFree> result(raw_result);
    liq_set_dithering_level(result.get(), options.dither ? 1.0f : 0.0f);
    out->width = picture.width;
    out->height = picture.height;
    out->pixels.assign(count, 0);
    if (liq_write_remapped_image(result.get(), image.get(), out->pixels.data(), out->pixels.size()) != LIQ_OK) {
        *error = "the quantiser could not map the pixels";
        return false;
    }
    // Fetched after the remapping, which may still adjust the colours; the result owns this
    // palette, so the entries are copied out.
    const liq_palette* palette = liq_get_palette(result.get());
    out->palette.clear();
    int black = -1;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out->palette.push_back({c.r, c.g, c.b});
        if (black < 0 && c.r == 0 && c.g == 0 && c.b == 0) black = static_cast<int>(i);
    }
    // Checked before the casts below, which would turn -1 into index 255.
    if ((bars || black_zero) && black < 0) {
        *error = "the quantiser left black out of the palette";
        return false;
    }
    // Painted after the remapping, so dithering cannot leave specks in the bars.
    if (bars) {
        for (int row = 0; row < picture.height; ++row) {
            for (int col = 0; col < picture.width; ++col) {
                if (col < x || col >= x + width || row < y || row >= y + height) {
                    out->pixels[size_t(row) * size_t(picture.width) + size_t(col)] = static_cast<uint8_t>(black);
                }
            }
        }
    }
    if (black_zero) {
        MoveToZero(out, size_t(black));
    } else {
        // If there are bars, black has luminance 0 and is the entry that moves.
        DarkestToZero(out);
    }
    return true;
}

}  // namespace picture_import
