// The 256-colour fixed file of each bundled photo against ImageMagick's
// quantiser on the same resized picture: PSNR against that picture, no worse.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/import/tools.h"

namespace vgalab_test {
namespace {

double Psnr(const Rgb& reference, const Rgb& picture) {
    EXPECT_EQ(reference.pixels.size(), picture.pixels.size());
    double squares = 0;
    for (size_t i = 0; i < reference.pixels.size() && i < picture.pixels.size(); ++i) {
        const double d = double(reference.pixels[i]) - double(picture.pixels[i]);
        squares += d * d;
    }
    const double mean = squares / double(reference.pixels.size());
    return 10 * std::log10(255.0 * 255.0 / std::max(mean, 1e-9));
}

class ImportQuality : public testing::TestWithParam<const char*> {};

TEST_P(ImportQuality, NoWorseThanImageMagicksColours256) {
    const std::string dir = TempDir();
    const std::string photo = dir + "/photo.png";
    Pillow("convert", Sample(GetParam()), photo);
    // The resized picture both quantisers start from: the fixed file's frame in
    // 24 bits. For square pixels, so that the photo fills the frame, no bars
    // (which both would hold exactly) among the pixels compared.
    ASSERT_EQ(
        Import({"--form", "24bit", "--size", "320x200", "--square-pixels", photo, dir + "/resized.bmp"}).exit_code, 0);
    const Rgb resized = PillowDecode(dir + "/resized.bmp");
    for (const bool dither : {true, false}) {
        const std::string ours = dir + (dither ? "/ours.bmp" : "/ours-plain.bmp");
        const std::string theirs = dir + (dither ? "/magick.bmp" : "/magick-plain.bmp");
        ASSERT_EQ(Import({dither ? "--dither" : "--no-dither", "--square-pixels", photo, ours}).exit_code, 0);
        std::string said;
        ASSERT_EQ(Shell("convert '" + dir + "/resized.bmp' " + (dither ? "" : "+dither ") + "-colors 256 'BMP3:" +
                            theirs + "'",
                        &said),
                  0)
            << said;
        const double our_psnr = Psnr(resized, PillowDecode(ours));
        const double their_psnr = Psnr(resized, PillowDecode(theirs));
        const std::string key = std::string(dither ? "dithered" : "plain");
        RecordProperty(key + "_psnr_db", std::to_string(our_psnr));
        RecordProperty(key + "_imagemagick_psnr_db", std::to_string(their_psnr));
        std::printf("%s, %s: PSNR %.2f dB, ImageMagick -colors 256 %.2f dB\n", GetParam(), key.c_str(), our_psnr,
                    their_psnr);
        EXPECT_GE(our_psnr, their_psnr) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, ImportQuality,
                         testing::Values("astronaut-320x200-24bit.bmp", "coffee-240x160-24bit.bmp"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                             return std::string(param_info.param).substr(0, std::string(param_info.param).find('-'));
                         });

}  // namespace
}  // namespace vgalab_test
