// The two line methods and the pieces the line programs share, on a machine in
// the test process: every line against the exact line of the oracle, the test
// figure line by line, the cases worked by hand, the half that only the real
// type's running sum settles, and the random lines of the key loop.
#include "lines/line.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lines/figure.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "tests/lines/oracle.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace vgalab_test {
namespace {

std::vector<Pixel> LitPixels() {
    std::vector<Pixel> lit;
    for (int offset : LitOffsets()) lit.push_back({offset % 320, offset / 320});
    return lit;
}

std::vector<Pixel> Sorted(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return pixels;
}

std::string Describe(const Segment& s) {
    std::ostringstream text;
    text << "(" << s.x1 << ", " << s.y1 << ") to (" << s.x2 << ", " << s.y2 << ")";
    return text.str();
}

std::string Describe(const std::vector<Pixel>& pixels) {
    std::ostringstream text;
    for (const Pixel& p : pixels) text << "(" << p.x << ", " << p.y << ") ";
    return text.str();
}

// The pixels one line lights on a cleared mode 13h screen.
std::vector<Pixel> DrawAlone(LineMethod line, const Segment& s) {
    EXPECT_TRUE(SetVideoMode(0x13));
    line(static_cast<int16_t>(s.x1), static_cast<int16_t>(s.y1), static_cast<int16_t>(s.x2), static_cast<int16_t>(s.y2), 15);
    return LitPixels();
}

struct Method {
    const char* name;
    LineMethod line;
    LineKind kind;
};

void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

class LineMethods : public ::testing::TestWithParam<Method> {};

TEST_P(LineMethods, TestFigureLinesAreTheExactLinesAndOnlyLines6And8ReachTheOpenCorners) {
    const Method& m = GetParam();
    TestMachine machine;
    std::set<int> top_right, bottom_left;  // the lines lighting (319, 0) and (0, 199)
    for (size_t i = 0; i < TestFigureLines().size(); ++i) {
        const Segment& s = TestFigureLines()[i];
        const std::vector<Pixel> lit = DrawAlone(m.line, s);
        EXPECT_EQ(lit, Sorted(OracleLine(m.kind, s.x1, s.y1, s.x2, s.y2))) << "line " << i + 1;
        const int number = static_cast<int>(i) + 1;
        if (std::count(lit.begin(), lit.end(), Pixel{319, 0})) top_right.insert(number);
        if (std::count(lit.begin(), lit.end(), Pixel{0, 199})) bottom_left.insert(number);
        if (number == 7) {
            std::vector<Pixel> diagonal;
            for (int k = 0; k <= 198; ++k) diagonal.push_back({k, k});
            EXPECT_EQ(lit, diagonal) << "line 7 is (k, k) for k = 0 to 198";
        }
    }
    EXPECT_EQ(top_right, (std::set<int>{6}));
    EXPECT_EQ(bottom_left, (std::set<int>{8}));
}

TEST_P(LineMethods, RandomLinesAreTheExactLines) {
    const Method& m = GetParam();
    TestMachine machine;
    std::mt19937 gen(12);
    std::vector<Segment> segments;
    for (int i = 0; i < 1500; ++i)
        segments.push_back({static_cast<int>(gen() % 320), static_cast<int>(gen() % 200), static_cast<int>(gen() % 320),
                            static_cast<int>(gen() % 200)});
    // Short ones in every direction, where a half is most often met.
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy) segments.push_back({100, 100, 100 + dx, 100 + dy});
    for (const Segment& s : segments) {
        const std::vector<Pixel> want = OracleLine(m.kind, s.x1, s.y1, s.x2, s.y2);
        ASSERT_EQ(DrawAlone(m.line, s), Sorted(want)) << Describe(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LineMethods,
                         ::testing::Values(Method{"dda", DdaLine, LineKind::Dda},
                                           Method{"bresenham", BresenhamLine, LineKind::Bresenham}),
                         [](const ::testing::TestParamInfo<Method>& case_info) { return std::string(case_info.param.name); });

TEST(LineCases, WorkedByHand) {
    struct Case {
        Segment segment;
        std::vector<Pixel> dda, bresenham;
    };
    const Case cases[] = {
        {{0, 0, 2, 1}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        // Y = 0.5 rounds to 1; d = 0 steps y.
        {{2, 1, 0, 0}, {{1, 1}, {2, 1}}, {{1, 0}, {2, 1}}},
        {{0, 0, 1, 1}, {{0, 0}}, {{0, 0}}},
        {{0, 0, 3, 0}, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
        {{3, 0, 0, 0}, {{1, 0}, {2, 0}, {3, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
        {{0, 3, 0, 0}, {{0, 1}, {0, 2}, {0, 3}}, {{0, 1}, {0, 2}, {0, 3}}},
        {{5, 5, 5, 5}, {}, {}},
    };
    TestMachine machine;
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(DrawAlone(DdaLine, c.segment)), Describe(c.dda)) << "DdaLine " << Describe(c.segment);
        EXPECT_EQ(Describe(DrawAlone(BresenhamLine, c.segment)), Describe(c.bresenham)) << "BresenhamLine " << Describe(c.segment);
    }
}

TEST(DdaLine, AHalfReachedBySixthsFallsWhereTheFortyBitSumLies) {
    // From (0, y1) to (6, y2): at x = 3 the exact y is a half. 1/6 is exact in
    // neither the real type nor a double, and three additions end on opposite
    // sides of the half in the two.
    struct Case {
        int y1, y2;
        int y_at_3;  // by the 40-bit sums: 0.49999999999909, 1.49999999999818, 2.50000000000364
    };
    const Case cases[] = {{1, 0, 0}, {1, 2, 1}, {2, 3, 3}};
    TestMachine machine;
    for (const Case& c : cases) {
        const std::vector<Pixel> lit = DrawAlone(DdaLine, {0, c.y1, 6, c.y2});
        ASSERT_EQ(lit.size(), 6u);
        const auto at_3 = std::find_if(lit.begin(), lit.end(), [](const Pixel& p) { return p.x == 3; });
        ASSERT_NE(at_3, lit.end());
        EXPECT_EQ(at_3->y, c.y_at_3) << "from (0, " << c.y1 << ") to (6, " << c.y2 << ")";
        double y = c.y1;
        for (int k = 0; k < 3; ++k) y += (c.y2 - c.y1) / 6.0;
        EXPECT_NE(std::lround(y), c.y_at_3) << "a double would take the same side: the case shows nothing";
    }
}

// A machine of the test's own with a key script and a fixed seed: the key loop
// reads its keys from it.
class ScriptedMachine {
public:
    ScriptedMachine(const std::string& script, uint64_t seed) {
        pc::RunSettings settings;
        std::vector<pc::KeyEvent> keys;
        std::string error;
        EXPECT_TRUE(pc::ParseKeyScript(script, &keys, &error)) << error;
        settings.keys = keys;
        settings.seed = seed;
        pc::AdapterProfile profile;
        pc::FindAdapterProfile("svga", &profile);
        machine_ = std::make_unique<pc::Machine>(settings, profile, 1, argv_);
        pc::SetCurrentMachine(machine_.get());
        ModeInfoBlock = VbeModeInfo{};
        CurrentBank = 0;
    }
    ~ScriptedMachine() { pc::SetCurrentMachine(nullptr); }
    ScriptedMachine(const ScriptedMachine&) = delete;
    ScriptedMachine& operator=(const ScriptedMachine&) = delete;

private:
    char name_[8] = "program";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<pc::Machine> machine_;
};

TEST(RandomLines, OneLinePerKeyReadEscIncludedInTheSeededOrder) {
    struct Case {
        const char* keys;
        size_t lines;
    };
    // F1 reads as 0 and then its scan code: two keys, two lines.
    const Case cases[] = {{"Esc", 1}, {"x 2 Space Esc", 4}, {"F1 Esc", 3}, {"Alt+N x Esc", 4}};
    const Method methods[] = {{"dda", DdaLine, LineKind::Dda}, {"bresenham", BresenhamLine, LineKind::Bresenham}};
    for (const Method& m : methods) {
        for (const Case& c : cases) {
            ScriptedMachine machine(c.keys, 7);
            ASSERT_TRUE(SetVideoMode(0x13));
            pc::SeedRandomFromClock();
            DrawRandomLines(m.line);
            std::vector<uint8_t> want(64000, 0);
            for (const RandomLine& l : SeededLines(7, c.lines)) DrawOracle(want, m.kind, l.segment, l.colour);
            EXPECT_EQ(Mode13Screen(), want) << m.name << ", keys " << c.keys;
        }
    }
}

}  // namespace
}  // namespace vgalab_test
