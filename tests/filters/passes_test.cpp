// The window passes against the from-scratch method, on pictures that reach
// flat areas, ties at the median, pixels equal to their mean and the full
// range, at radii from 0 to 255; and the radius keys.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/grey.h"
#include "filters/passes.h"
#include "platform/machine.h"
#include "tests/filters/oracle.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace vgalab_test {
namespace {

// A machine in mode 13h for the passes to draw on.
class PassTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetVideoMode(0x13)); }
    void TearDown() override { Radius = 1; }

    // Fills the screen with a pattern no pass draws, so untouched pixels show.
    static std::vector<uint8_t> PaintBefore() {
        static const std::vector<uint8_t> pattern = [] {
            std::vector<uint8_t> screen(64000);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    screen[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(7 + ((x * 13 + y * 29) % 241));
            return screen;
        }();
        for (int y = 0; y < 200; ++y)
            PutPixelRow(0, static_cast<int16_t>(y), &pattern[static_cast<size_t>(y * 320)], 320);
        return pattern;
    }
    static void Run(PassKind kind, int r) {
        Radius = static_cast<uint8_t>(r);
        switch (kind) {
            case PassKind::Median: MedianPass(); break;
            case PassKind::Mean: MeanPass(); break;
            case PassKind::Threshold: ThresholdPass(); break;
        }
    }

    TestMachine machine_;
};

// Flat areas, a 0/255 checker (ties at every median), random full-range noise,
// smooth ramps and a band of few levels, side by side.
void FillMixed(uint32_t seed) {
    std::mt19937 gen(seed);
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; ++y) {
            uint8_t v;
            if (x < 50) {
                v = y < 100 ? 77 : 0;
            } else if (x < 100) {
                v = ((x + y) & 1) ? 255 : 0;
            } else if (x < 180) {
                v = static_cast<uint8_t>(gen());
            } else if (x < 240) {
                v = static_cast<uint8_t>((x * 3 + y) & 255);
            } else {
                v = static_cast<uint8_t>(((x / 7 + y / 5) % 4) * 85);
            }
            GreyBuffer[GreyIndex(x, y)] = v;
        }
    GreyBuffer[GreyIndex(0, 0)] = 255;
    GreyBuffer[GreyIndex(319, 199)] = 255;
}

// Sixteen levels 0, 17, ..., 255 in blobs whose mix changes across the picture:
// the slow median finds its candidate quickly here even in wide windows.
void FillLevels(uint32_t seed) {
    std::mt19937 gen(seed);
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; ++y) {
            const int bias = (x / 20 + y / 25) % 16;
            const int level = gen() % 3 == 0 ? static_cast<int>(gen() % 16) : bias;
            GreyBuffer[GreyIndex(x, y)] = static_cast<uint8_t>(level * 17);
        }
}

// Black and white rows by turns: from one row to the next every window's sum
// changes by 255 times its side, the most it can.
void FillRowStripes(uint32_t) {
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; ++y) GreyBuffer[GreyIndex(x, y)] = y % 2 == 0 ? 0 : 255;
}

void FillRandom(uint32_t seed) {
    std::mt19937 gen(seed);
    for (auto& v : GreyBuffer) v = static_cast<uint8_t>(gen());
}

struct WholeCase {
    PassKind kind;
    int radius;
    void (*fill)(uint32_t);
};

const char* KindName(PassKind kind) {
    return kind == PassKind::Median ? "median" : kind == PassKind::Mean ? "mean" : "threshold";
}

TEST_F(PassTest, WholeScreensMatchTheSlowMethod) {
    const WholeCase cases[] = {
        {PassKind::Median, 0, FillMixed},     {PassKind::Median, 1, FillMixed},
        {PassKind::Median, 2, FillMixed},     {PassKind::Median, 3, FillMixed},
        {PassKind::Median, 4, FillLevels},    {PassKind::Median, 4, FillMixed},
        {PassKind::Median, 6, FillLevels},    {PassKind::Median, 99, FillLevels},
        {PassKind::Median, 98, FillLevels},
        {PassKind::Mean, 0, FillMixed},       {PassKind::Mean, 1, FillMixed},
        {PassKind::Mean, 2, FillMixed},       {PassKind::Mean, 7, FillMixed},
        {PassKind::Mean, 8, FillMixed},       {PassKind::Mean, 8, FillRowStripes},
        {PassKind::Mean, 40, FillMixed},      {PassKind::Mean, 63, FillRowStripes},
        {PassKind::Mean, 64, FillRowStripes}, {PassKind::Mean, 99, FillMixed},
        {PassKind::Threshold, 0, FillMixed},  {PassKind::Threshold, 1, FillMixed},
        {PassKind::Threshold, 2, FillMixed},  {PassKind::Threshold, 7, FillMixed},
        {PassKind::Threshold, 8, FillMixed},  {PassKind::Threshold, 8, FillRowStripes},
        {PassKind::Threshold, 40, FillMixed}, {PassKind::Threshold, 63, FillRowStripes},
        {PassKind::Threshold, 64, FillRowStripes}, {PassKind::Threshold, 99, FillMixed},
    };
    for (const WholeCase& c : cases) {
        c.fill(static_cast<uint32_t>(c.radius + 1));
        const std::vector<uint8_t> before = PaintBefore();
        Run(c.kind, c.radius);
        const std::vector<uint8_t> expected = OracleScreen(c.kind, GreyBuffer, c.radius, before);
        const std::vector<uint8_t> got = Mode13Screen();
        if (got == expected) continue;  // else pixel by pixel, to name the first
        for (int i = 0; i < 64000; ++i) {
            ASSERT_EQ(got[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                << KindName(c.kind) << " r=" << c.radius << " at (" << i % 320 << ", " << i / 320 << ")";
        }
    }
}

// Every radius 0 to 255: the interior checked at its corners and at scattered
// pixels against the slow method, everything outside it left as it was.
TEST_F(PassTest, EveryRadiusDrawsTheInteriorOnly) {
    for (int r = 0; r <= 255; ++r) {
        FillLevels(static_cast<uint32_t>(r * 3 + 1));  // the same picture for the three passes
        for (PassKind kind : {PassKind::Median, PassKind::Mean, PassKind::Threshold}) {
            const std::vector<uint8_t> before = PaintBefore();
            Run(kind, r);
            const std::vector<uint8_t> got = Mode13Screen();
            std::mt19937 gen(static_cast<uint32_t>(r));
            // As before outside the interior: whole screens compared, pixel by pixel
            // only to name the first difference.
            if (OracleOutside(got, r) != OracleOutside(before, r)) {
                for (int y = 0; y < 200; ++y)
                    for (int x = 0; x < 320; ++x) {
                        const size_t i = static_cast<size_t>(y * 320 + x);
                        if (!OracleInterior(x, y, r)) {
                            ASSERT_EQ(got[i], before[i])
                                << KindName(kind) << " r=" << r << " drew (" << x << ", " << y << ")";
                        }
                    }
            }
            if (!HasInterior(r)) continue;
            const int last_x = 319 - r, last_y = 199 - r;
            std::vector<std::pair<int, int>> probes = {{r, r}, {last_x, r}, {r, last_y}, {last_x, last_y}};
            for (int k = 0; k < 12; ++k)
                probes.emplace_back(r + static_cast<int>(gen() % static_cast<uint32_t>(last_x - r + 1)),
                                    r + static_cast<int>(gen() % static_cast<uint32_t>(last_y - r + 1)));
            for (auto [x, y] : probes) {
                ASSERT_EQ(got[static_cast<size_t>(y * 320 + x)], OraclePixel(kind, GreyBuffer, x, y, r))
                    << KindName(kind) << " r=" << r << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// Full-range noise in windows of every size the median paths switch between.
TEST_F(PassTest, MedianOfFullRangeNoiseAtScatteredPixels) {
    for (int r : {1, 2, 3, 4, 5, 6, 8, 11, 16, 24}) {
        FillRandom(static_cast<uint32_t>(100 + r));
        PaintBefore();
        Run(PassKind::Median, r);
        const std::vector<uint8_t> got = Mode13Screen();
        std::mt19937 gen(static_cast<uint32_t>(r));
        const int tries = r <= 4 ? 4000 : 25000 / (r * r);
        for (int k = 0; k < tries; ++k) {
            const int x = r + static_cast<int>(gen() % static_cast<uint32_t>(320 - 2 * r));
            const int y = r + static_cast<int>(gen() % static_cast<uint32_t>(200 - 2 * r));
            ASSERT_EQ(got[static_cast<size_t>(y * 320 + x)], OracleMedianPixel(GreyBuffer, x, y, r))
                << "r=" << r << " at (" << x << ", " << y << ")";
        }
    }
}

// One 3 x 3 window around (10, 10) on a flat 0 picture; the rest of the window
// values go where the window's own pixel is not.
struct SmallWindowCase {
    const char* what;
    PassKind kind;
    uint8_t centre;
    uint8_t others[8];
    uint8_t drawn;
};

TEST_F(PassTest, SmallWindows) {
    const SmallWindowCase cases[] = {
        {"five 0s, four 200s", PassKind::Median, 0, {200, 200, 200, 200, 0, 0, 0, 0}, 0},
        {"four 0s, five 200s", PassKind::Median, 200, {200, 200, 200, 200, 0, 0, 0, 0}, 200},
        {"eight 0s, one 255", PassKind::Mean, 255, {0, 0, 0, 0, 0, 0, 0, 0}, 28},
        {"eight 0s, one 5", PassKind::Mean, 5, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"101 among 100s", PassKind::Threshold, 101, {100, 100, 100, 100, 100, 100, 100, 100}, 255},
        {"100 among 101s", PassKind::Threshold, 100, {101, 101, 101, 101, 101, 101, 101, 101}, 0},
        {"flat", PassKind::Threshold, 90, {90, 90, 90, 90, 90, 90, 90, 90}, 0},
    };
    for (const SmallWindowCase& c : cases) {
        std::fill(std::begin(GreyBuffer), std::end(GreyBuffer), c.others[0]);
        int k = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) GreyBuffer[GreyIndex(10 + dx, 10 + dy)] = c.others[k++];
        GreyBuffer[GreyIndex(10, 10)] = c.centre;
        PaintBefore();
        Run(c.kind, 1);
        EXPECT_EQ(pc::Peek(VideoSegment, 10 * 320 + 10), c.drawn) << c.what;
    }
}

TEST_F(PassTest, RepeatedPassGivesTheSamePicture) {
    FillMixed(5);
    PaintBefore();
    Run(PassKind::Median, 2);
    const std::vector<uint8_t> first = Mode13Screen();
    Run(PassKind::Median, 2);
    EXPECT_EQ(Mode13Screen(), first);
}

struct RadiusKeyCase {
    uint8_t radius, key, lowest, after;
};

TEST(RadiusKeys, FollowTheKeyTables) {
    const RadiusKeyCase cases[] = {
        {1, '1', 0, 0}, {0, '1', 0, 0},   {5, '1', 0, 4},   {1, '2', 0, 2},     {255, '2', 0, 0},
        {7, '3', 0, 0}, {7, 'x', 0, 7},   {7, 0, 0, 7},     {1, '1', 1, 1},     {0, '1', 1, 0},
        {2, '1', 1, 1}, {255, '2', 1, 0}, {0, '2', 1, 1},   {9, '3', 1, 1},     {0, '3', 1, 1},
        {9, 27, 1, 9},  {254, '2', 0, 255},
    };
    for (const RadiusKeyCase& c : cases) {
        Radius = c.radius;
        ChangeRadius(c.key, c.lowest);
        EXPECT_EQ(Radius, c.after) << "r=" << int{c.radius} << " key " << int{c.key} << " lowest " << int{c.lowest};
    }
    Radius = 1;
}

}  // namespace
}  // namespace vgalab_test
