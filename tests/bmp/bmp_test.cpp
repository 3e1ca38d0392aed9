// The BMP unit: the records against hand-laid bytes, the colour count, palette
// loading into the DAC, centring and where the stored rows land.
#include "bmp/bmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "tests/support/machine.h"

namespace {

using vgalab_test::TestMachine;

TEST(BmpRecords, FieldsTakeTheLittleEndianValueOfTheirBytes) {
    // Headers laid out by hand, each field a value that shows a wrong offset or byte order.
    const uint8_t bytes[54] = {
        0x42, 0x4D,              // bfType
        0x36, 0x04, 0x01, 0x00,  // bfSize 66614
        0x01, 0x02,              // bfReserved1
        0x03, 0x04,              // bfReserved2
        0x76, 0x00, 0x00, 0x00,  // bfOffBits 118
        0x28, 0x00, 0x00, 0x00,  // biSize 40
        0x40, 0x01, 0x00, 0x00,  // biWidth 320
        0x38, 0xFF, 0xFF, 0xFF,  // biHeight -200
        0x01, 0x00,              // biPlanes
        0x08, 0x00,              // biBitCount
        0x01, 0x00, 0x01, 0x00,  // biCompression 65537
        0x00, 0xFA, 0x00, 0x00,  // biSizeImage 64000
        0x13, 0x0B, 0x00, 0x00,  // biXPelsPerMeter 2835
        0xEC, 0xF4, 0xFF, 0xFF,  // biYPelsPerMeter -2836
        0x10, 0x00, 0x00, 0x00,  // biClrUsed 16
        0x05, 0x00, 0x00, 0x80,  // biClrImportant
    };
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    std::memcpy(&file, bytes, sizeof file);
    // The info header begins right behind the 14 bytes of the file header, and 14 + 40 makes the
    // 54 bytes above. Both copies depend on the records being packed: padding after bfType would
    // shift every later field.
    std::memcpy(&info, bytes + 14, sizeof info);
    // Fields of the packed records are copied out: a reference to one may be misaligned.
    EXPECT_EQ(uint16_t{file.bfType}, 19778);
    EXPECT_TRUE(SignatureOk(file));
    // 0x00010436 is 65536 + 1078, so a read of the low 16 bits alone would give 1078.
    EXPECT_EQ(uint32_t{file.bfSize}, 66614u);
    EXPECT_EQ(uint16_t{file.bfReserved1}, 0x0201);
    EXPECT_EQ(uint16_t{file.bfReserved2}, 0x0403);
    EXPECT_EQ(uint32_t{file.bfOffBits}, 118u);
    EXPECT_EQ(uint32_t{info.biSize}, 40u);
    EXPECT_EQ(int32_t{info.biWidth}, 320);
    // The bytes 38 FF FF FF are 0xFFFFFF38, which is -200 only when the field is signed; the sign
    // is what marks a top-down picture.
    EXPECT_EQ(int32_t{info.biHeight}, -200);
    EXPECT_EQ(uint16_t{info.biPlanes}, 1);
    EXPECT_EQ(uint16_t{info.biBitCount}, 8);
    EXPECT_EQ(uint32_t{info.biCompression}, 65537u);
    EXPECT_EQ(uint32_t{info.biSizeImage}, 64000u);
    EXPECT_EQ(int32_t{info.biXPelsPerMeter}, 2835);
    EXPECT_EQ(int32_t{info.biYPelsPerMeter}, -2836);
    EXPECT_EQ(uint32_t{info.biClrUsed}, 16u);
    EXPECT_EQ(uint32_t{info.biClrImportant}, 0x80000005u);

    const uint8_t quad[4] = {1, 2, 3, 4};
    RGBQUAD entry{};
    std::memcpy(&entry, quad, 4);
    // Blue is stored first: byte 0 is blue and byte 2 red, so a record laid out red first would
    // give 3 and 1 here.
    EXPECT_EQ(std::make_pair(entry.rgbBlue, entry.rgbRed), std::make_pair(uint8_t{1}, uint8_t{3}));
    const uint8_t triple[3] = {7, 8, 9};
    RGBTRIPLE pixel{};
    std::memcpy(&pixel, triple, 3);
    EXPECT_EQ(pixel.rgbtBlue, 7);
    EXPECT_EQ(pixel.rgbtGreen, 8);
    EXPECT_EQ(pixel.rgbtRed, 9);
}

// The bytes 4D 42 read as 0x424D, while the accepted value is 0x4D42 (19778), the bytes 42 4D in
// file order.
TEST(BmpRecords, SignatureIsBThenM) {
    BITMAPFILEHEADER file{};
    const uint8_t reversed[2] = {0x4D, 0x42};
    std::memcpy(&file.bfType, reversed, 2);
    EXPECT_FALSE(SignatureOk(file));
    file.bfType = 0;
    EXPECT_FALSE(SignatureOk(file));
}

TEST(BmpColourCount, FromClrUsedElseFromTheDepth) {
    struct Case {
        uint16_t bits;
        uint32_t used;
        uint16_t count;
    };
    // Only the low 16 bits of biClrUsed count: 0x10005 gives 5, and 0x10000 gives 0 and so falls
    // back to the depth, 256 for 8 bits. A nonzero count is taken as it stands, even 300 or 65535
    // at 8 bits. Without one, only depths 1, 4 and 8 imply a palette; 2 and 0 give none, like 16,
    // 24 and 32.
    const Case cases[] = {
        {8, 0, 256},  {8, 16, 16},       {1, 0, 2},           {4, 0, 16},   {24, 0, 0},    {16, 0, 0},
        {32, 0, 0},   {8, 300, 300},     {24, 0x10005, 5},    {8, 0x10000, 256}, {2, 0, 0}, {0, 0, 0},
        {24, 7, 7},   {8, 0xFFFF, 65535},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER info{};
        info.biBitCount = c.bits;
        info.biClrUsed = c.used;
        EXPECT_EQ(ColourCount(info), c.count) << c.bits << " bits, biClrUsed " << c.used;
    }
}

TEST(BmpCentring, HalfTheRoomOrPastThe16BitWrapWhenLarger) {
    struct Case {
        uint16_t screen;
        int32_t size;
        uint16_t offset;
    };
    // The halving rounds down, below zero too, and the result keeps 16 bits: 320 - 400 = -80
    // halves to -40, stored as 65496, and 320 - 401 = -81 gives -41, stored as 65495. One pixel
    // too many already wraps to 65535. A size of -1 makes the room 321 and the offset 160.
    const Case cases[] = {
        {320, 400, 65496}, {320, 401, 65495}, {320, 100, 110}, {200, 51, 74},  {320, 319, 0},
        {200, 199, 0},     {640, 320, 160},   {480, 200, 140}, {320, 320, 0},  {320, 321, 65535},
        {320, 0, 160},     {0, 0, 0},         {320, -1, 160},  {320, 65535, 32928},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentreOffset(c.screen, static_cast<uint32_t>(c.size)), c.offset) << c.screen << " " << c.size;
    }
}

TEST(BmpCentring, TopDownHeightCountsWithoutItsSign) {
    BITMAPINFOHEADER info{};
    info.biHeight = -51;
    EXPECT_TRUE(TopDown(info));
    EXPECT_EQ(PictureHeight(info), 51u);
    // The magnitude of INT32_MIN, 2147483648, does not fit in an int32_t, so the height has to be
    // formed and returned unsigned.
    info.biHeight = INT32_MIN;
    EXPECT_EQ(PictureHeight(info), 0x80000000u);
    info.biHeight = 51;
    EXPECT_FALSE(TopDown(info));
    EXPECT_EQ(PictureHeight(info), 51u);
}

// Every stored entry k, with blue k, green 2k, red 3k (mod 256).
std::vector<uint8_t> EntryBytes(int count) {
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        bytes.push_back(static_cast<uint8_t>(k));
        bytes.push_back(static_cast<uint8_t>(2 * k));
        bytes.push_back(static_cast<uint8_t>(3 * k));
        // The reserved byte is filled with a value that is not 0, so that a loader slipping by one
        // byte, or taking this one for a colour, gives wrong registers.
        bytes.push_back(0xEE);
    }
    return bytes;
}

// The DAC holds red, green, blue, the reverse of the stored order, with each byte cut to its upper
// six bits. Entry 100 is stored as blue 100, green 200, red 300 & 255 = 44, and becomes {11, 50,
// 25}.
std::array<uint8_t, 3> DacOfEntry(int k) {
    return {static_cast<uint8_t>((3 * k & 255) >> 2), static_cast<uint8_t>((2 * k & 255) >> 2),
            static_cast<uint8_t>((k & 255) >> 2)};
}

// Registers 0 to 43 are written twice: entries 256 to 299 replace entries 0 to 43, and registers
// 44 to 255 keep their first values.
TEST(BmpLoadPalette, EntriesPast256WrapOntoRegisterZero) {
    TestMachine m;
    const std::vector<uint8_t> bytes = EntryBytes(300);
    size_t next = 0;
    // The checked at() throws if the loader asks for more than the 1200 bytes, and the count below
    // shows that it took them all, those past entry 255 included.
    LoadPalette(300, EntryFromBytes([&] { return bytes.at(next++); }));
    EXPECT_EQ(next, bytes.size());
    const auto& dac = m.adapter().Dac();
    for (int r = 0; r < 44; ++r) EXPECT_EQ(dac[r], DacOfEntry(256 + r)) << r;
    for (int r = 44; r < 256; ++r) EXPECT_EQ(dac[r], DacOfEntry(r)) << r;
}

TEST(BmpLoadPalette, StoredIntensitiesLoseTheirTwoLowBits) {
    TestMachine m;
    const uint8_t stored[] = {255, 4, 3, 0};  // blue, green, red, reserved
    LoadPalette(1, [&](RGBQUAD& entry) { std::memcpy(&entry, stored, 4); });
    // Red 3 >> 2 is 0, green 4 >> 2 is 1 and blue 255 >> 2 is 63: cut off, not rounded, and turned
    // into the DAC's order.
    EXPECT_EQ(m.adapter().Dac()[0], (std::array<uint8_t, 3>{0, 1, 63}));
}

TEST(BmpLoadPalette, CountZeroWritesOnlyTheIndex) {
    TestMachine m("svga", true);
    // A copy and not a reference, so that it keeps the state from before the call for the
    // comparison at the end.
    const auto before = m.adapter().Dac();
    int reads = 0;
    LoadPalette(0, [&](RGBQUAD&) { ++reads; });
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(m.Trace(), std::vector<std::string>{"out 3C8 00"});
    EXPECT_EQ(m.adapter().Dac(), before);
}

// A palette entry takes 4 bytes, so 256 entries lie 1024 bytes before the pixels: 1078 - 1024 =
// 54, and for 16 entries 118 - 64 = 54. The result has to be signed, since 10 - 64 is -54.
TEST(BmpPlacement, ByOffBitsCountsBackFromThePixels) {
    BITMAPFILEHEADER file{};
    file.bfOffBits = 1078;
    EXPECT_EQ(PaletteOffsetByOffBits(file, 256), 54);
    file.bfOffBits = 118;
    EXPECT_EQ(PaletteOffsetByOffBits(file, 16), 54);
    file.bfOffBits = 10;
    EXPECT_EQ(PaletteOffsetByOffBits(file, 16), -54);  // damaged header: before the start
}

// A row of 5 bytes takes 3 more to reach 8; one already a multiple of four takes none, not four.
// The case 3 * 5 is a row of five 3-byte pixels.
TEST(BmpRows, PadBytesMakeRowsMultiplesOfFour) {
    const std::pair<uint32_t, uint32_t> cases[] = {{320, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {5, 3}, {3 * 5, 1}};
    for (const auto& [bytes, pad] : cases) EXPECT_EQ(RowPadBytes(bytes), pad) << bytes;
}

// Sets the two sizes alone and leaves the rest 0, the bit count included: PlanRows is told the
// bytes a pixel takes as its last argument.
BITMAPINFOHEADER Info(int32_t width, int32_t height) {
    BITMAPINFOHEADER info{};
    info.biWidth = width;
    info.biHeight = height;
    return info;
}

TEST(BmpRows, PlansOnTheMode13Screen) {
    struct Case {
        int32_t width, height;
        uint16_t first_row, last_row, first_column, last_column;
    };
    // A picture of 100 x 51 gets left (320 - 100) / 2 = 110 and top (200 - 51) / 2 = 74, so it
    // covers columns 110 to 209 and rows 74 to 124, both ends included. Stored bottom-up, it
    // starts at row 124; with height -51 it starts at 74.
    const Case cases[] = {
        {320, 200, 199, 0, 0, 319},    {100, 51, 124, 74, 110, 209}, {319, 199, 198, 0, 0, 318},
        {100, -51, 74, 124, 110, 209}, {1, 1, 99, 99, 159, 159},
    };
    for (const Case& c : cases) {
        const BITMAPINFOHEADER info = Info(c.width, c.height);
        const uint16_t left = CentreOffset(320, static_cast<uint32_t>(c.width));
        const uint16_t top = CentreOffset(200, PictureHeight(info));
        const RowPlan plan = PlanRows(info, left, top, 320, 200, 1);
        EXPECT_TRUE(plan.rows && plan.columns) << c.width << "x" << c.height;
        EXPECT_EQ(plan.first_row, c.first_row) << c.width << "x" << c.height;
        EXPECT_EQ(plan.last_row, c.last_row) << c.width << "x" << c.height;
        EXPECT_EQ(plan.first_column, c.first_column) << c.width << "x" << c.height;
        EXPECT_EQ(plan.last_column, c.last_column) << c.width << "x" << c.height;
    }
}

TEST(BmpRows, NothingForPicturesLargerThanTheScreenOrEmpty) {
    struct Case {
        int32_t width, height;
        uint16_t screen_width, screen_height;
    };
    // The sizes have to be judged in full width: a height of 65546 cut to 16 bits would be 10 and
    // seem to fit. One column too many is enough to draw nothing, as 321 on 320 and 641 on 640
    // show; the picture is not clipped.
    const Case cases[] = {
        {321, 10, 320, 200}, {10, 201, 320, 200}, {400, 300, 320, 200}, {0, 10, 320, 200}, {10, 0, 320, 200},
        {1, 1, 0, 0},        {0, 0, 0, 0},        {65535, 1, 320, 200}, {1, 65536 + 10, 320, 200},
        {-5, 10, 320, 200},  {10, INT32_MIN, 320, 200}, {641, 480, 640, 480},
    };
    for (const Case& c : cases) {
        const BITMAPINFOHEADER info = Info(c.width, c.height);
        const uint16_t left = CentreOffset(c.screen_width, static_cast<uint32_t>(c.width));
        const uint16_t top = CentreOffset(c.screen_height, PictureHeight(info));
        const RowPlan plan = PlanRows(info, left, top, c.screen_width, c.screen_height, 1);
        int pixels = 0, skips = 0;
        // Skipped bytes are counted as well, because a picture that is not drawn must not take pad
        // bytes from the input either.
        DrawStoredRows(plan, [&](uint16_t, uint16_t) { ++pixels; }, [&] { ++skips; });
        EXPECT_EQ(pixels + skips, 0) << c.width << "x" << c.height << " on " << c.screen_width << "x"
                                     << c.screen_height;
    }
}

TEST(BmpRows, StoredRowsInFileOrderWithTheirPadSkipped) {
    // 3 x 2 at (5, 7): bottom-up, then top-down; each row one pad byte (3 bytes a row).
    using Step = std::pair<int, int>;  // (x, y) of a pixel, (-1, -1) a skipped byte
    // With its top at 7 and two rows, the picture ends at row 8, where the first stored row of a
    // bottom-up file belongs.
    const std::vector<Step> bottom_up = {{5, 8}, {6, 8}, {7, 8}, {-1, -1}, {5, 7}, {6, 7}, {7, 7}, {-1, -1}};
    const std::vector<Step> top_down = {{5, 7}, {6, 7}, {7, 7}, {-1, -1}, {5, 8}, {6, 8}, {7, 8}, {-1, -1}};
    for (const int32_t height : {2, -2}) {
        std::vector<Step> steps;
        const RowPlan plan = PlanRows(Info(3, height), 5, 7, 320, 200, 1);
        DrawStoredRows(plan, [&](uint16_t x, uint16_t y) { steps.emplace_back(x, y); },
                       [&] { steps.emplace_back(-1, -1); });
        EXPECT_EQ(steps, height > 0 ? bottom_up : top_down) << height;
    }
    // Three bytes a pixel: a row of 1 pixel is 3 bytes and takes one pad byte, 4 pixels none.
    EXPECT_EQ(PlanRows(Info(1, 1), 0, 0, 320, 200, 3).pad, 1u);
    EXPECT_EQ(PlanRows(Info(4, 1), 0, 0, 320, 200, 3).pad, 0u);
}

TEST(BmpRows, RowZeroAndTheLastColumnAreDrawnWithoutPassingThem) {
    // The whole 640 x 480 screen: the counters stop at row 0 and column 639.
    const RowPlan plan = PlanRows(Info(640, 480), 0, 0, 640, 480, 1);
    uint32_t pixels = 0;
    // Both start outside the screen on the far side, so the first pixel drawn replaces them.
    int min_y = 1000, max_x = -1;
    DrawStoredRows(
        plan,
        [&](uint16_t x, uint16_t y) {
            ++pixels;
            min_y = std::min<int>(min_y, y);
            max_x = std::max<int>(max_x, x);
        },
        [] {});
    // The total catches a loop that stops one row or column early; the extremes catch one that
    // goes too far, as the 16-bit y would turn a step below row 0 into 65535.
    EXPECT_EQ(pixels, 640u * 480u);
    EXPECT_EQ(min_y, 0);
    EXPECT_EQ(max_x, 639);
}

}  // namespace
