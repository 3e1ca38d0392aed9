// Where the picture lands in a window, and its window title.
#include <gtest/gtest.h>

#include "frontend/layout.h"

namespace pc {
namespace {

struct RectCase {
    const char* what;
    int window_w, window_h, picture_w, picture_h;
    Rect rect;
};

TEST(PictureRect, FourByThreeCentredWholeColumns) {
    // The picture is shown 4:3 at a whole multiple of its width. For 320 in 1920 x 1080, six
    // widths fit but only four heights of 240, so it is 1280 x 960, centred at (1920 - 1280) / 2 =
    // 320 and (1080 - 960) / 2 = 60. When not even one multiple fits, the picture shrinks to the
    // window instead.
    const RectCase cases[] = {
        {"640 x 480 at twice its size", 1280, 960, 640, 480, {0, 0, 1280, 960}},
        {"320 x 200 stretched to 4:3", 960, 720, 320, 200, {0, 0, 960, 720}},
        {"640 x 400 stretched to 4:3", 1280, 960, 640, 400, {0, 0, 1280, 960}},
        {"a wide window: bars all round", 1920, 1080, 320, 200, {320, 60, 1280, 960}},
        {"a tall window: bars all round", 800, 1200, 320, 200, {80, 360, 640, 480}},
        {"a wide window, 640 x 480: bars at the sides", 1600, 960, 640, 480, {160, 0, 1280, 960}},
        {"between two multiples: the smaller one", 1000, 800, 320, 200, {20, 40, 960, 720}},
        {"smaller than the picture: fitted", 400, 300, 640, 480, {0, 0, 400, 300}},
        {"no window", 0, 0, 320, 200, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureRect(c.window_w, c.window_h, c.picture_w, c.picture_h), c.rect) << c.what;
    }
}

TEST(PictureRect, FirstWindowFitsTheScreen) {
    int w = 0, h = 0;
    // Three times 320 is 960, and 4:3 makes that 720 high, which fits. In the second call twice
    // 640 needs 960 lines where the screen has 800, so the multiple drops to one.
    InitialWindowSize(320, 1920, 1080, 3, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    InitialWindowSize(640, 1280, 800, 2, &w, &h);  // twice would not fit
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST(WindowTitle, NamesTheProgramAndTheMode) {
    Picture p;
    p.width = 320;
    p.height = 200;
    EXPECT_EQ(WindowTitle("viewbmp", 0x13, p, ScanoutKind::Vga256), "viewbmp - mode 13h, 320 x 200, 256 colours");
    p.width = 640;
    p.height = 480;
    EXPECT_EQ(WindowTitle("svgapix", 0x101, p, ScanoutKind::Packed8), "svgapix - mode 101h, 640 x 480, 256 colours");
    // The size in the title is the picture's, whatever the mode number.
    p.width = 320;
    p.height = 200;
    EXPECT_EQ(WindowTitle("tcgrad", 0x10F, p, ScanoutKind::Direct24),
              "tcgrad - mode 10Fh, 320 x 200, 16.7 million colours");
}

TEST(PictureToXrgb, IndexedAndDirect) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.indexed = true;
    p.pixels = {0, 7};
    p.palette[7][0] = 0x12;
    p.palette[7][1] = 0x34;
    p.palette[7][2] = 0x56;
    std::vector<uint32_t> out;
    PictureToXrgb(p, out);
    // Indexed pixels go through the palette and come out as 0xRRGGBB.
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 0x123456}));
    p.indexed = false;
    // Direct pixels take three bytes each, red first, so six bytes make two pixels. The same
    // vector is passed again and must be replaced, not added to.
    p.pixels = {1, 2, 3, 0xFF, 0x80, 0};
    PictureToXrgb(p, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x010203, 0xFF8000}));
}

}  // namespace
}  // namespace pc
