// linedda and linebres through their executables: the test figure, the seeded
// random lines at every key read, many keys, and the exit codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lines/oracle.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

// Pairs an executable with the rounding rule its screens are compared with; a wrong pairing would
// show only where a line passes halfway between two pixels.
struct Program {
    const char* name;
    LineKind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class LinePrograms : public ::testing::TestWithParam<Program> {};

// The order of the lines does not matter here, since they share colour 15; pixels that no line
// touches stay 0.
std::vector<uint8_t> FigureScreen(LineKind kind) {
    std::vector<uint8_t> screen(64000, 0);
    for (const Segment& s : TestFigureLines()) DrawOracle(screen, kind, s, 15);
    return screen;
}

// Seed 7 has to equal the seed given to SeededLines below, or the expected random lines no longer
// match the run. The trace is on because the tests read the mode sets from it.
RunResult RunLines(const std::string& name, const std::string& keys, bool shots, const std::string& adapter = "") {
    RunOptions options;
    options.keys = keys;
    options.seed = 7;
    options.shots = shots;
    options.trace = true;
    options.adapter = adapter;
    return RunProgram(name, {}, options);
}

TEST_P(LinePrograms, DrawTheTestFigureInWhiteThenLeaveForTextMode) {
    const RunResult run = RunLines(GetParam().name, "Esc", true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.Shots().size(), 1u);
    const pc::Picture shot = LoadShot(run.Shots()[0]);
    EXPECT_EQ(shot.pixels, FigureScreen(GetParam().kind));
    EXPECT_EQ(shot.pixels[319], 15);          // (319, 0), from line 6
    EXPECT_EQ(shot.pixels[199 * 320 + 0], 15);  // (0, 199), from line 8
    for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[15][c], 255) << "colour 15 of the mode's palette is white";
    ASSERT_EQ(run.trace.size(), 2u) << "the two mode sets and nothing else";
    EXPECT_EQ(run.trace.front(), "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013");
    EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

TEST_P(LinePrograms, EveryKeyReadShowsTheSeededLinesSoFar) {
    struct Case {
        const char* keys;
        size_t key_reads;
    };
    // An extended key is two key reads, so two lines.
    const Case cases[] = {{"x*20 Esc", 21}, {"F1 x Alt+N Esc", 6}};
    // Twenty x and one Esc make 21 reads; F1 and Alt+N count twice, so 2 + 1 + 2 + 1 makes 6.
    for (const Case& c : cases) {
        const RunResult run = RunLines(GetParam().name, c.keys, true);
        ASSERT_EQ(run.exit_code, 0) << c.keys << ": " << run.err;
        const std::vector<std::string> shots = run.Shots();
        ASSERT_EQ(shots.size(), c.key_reads) << c.keys;
        // Read k shows the figure and the lines of the k reads before it.
        const std::vector<RandomLine> lines = SeededLines(7, c.key_reads);
        std::vector<uint8_t> want = FigureScreen(GetParam().kind);
        for (size_t k = 0; k < shots.size(); ++k) {
            // Comparing comes before drawing, so shot 0 must be the bare figure and line k first
            // counts in shot k + 1.
            ASSERT_EQ(LoadShot(shots[k]).pixels, want) << c.keys << ", key read " << k;
            DrawOracle(want, GetParam().kind, lines[k].segment, lines[k].colour);
        }
    }
}

TEST_P(LinePrograms, ThousandsOfKeysEndNormally) {
    // This makes 3000 + 2 x 1000 + 1 = 5001 key reads, with the shots off.
    const RunResult run = RunLines(GetParam().name, "x*3000 F1*1000 Esc", false);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

TEST_P(LinePrograms, NoMode13hEndsWithExitCode3AndDrawsNothing) {
    const RunResult run = RunLines(GetParam().name, "Esc", true, "ega");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.Shots().empty());
    ASSERT_EQ(run.trace.size(), 1u) << "the mode set that failed, and nothing else";
    // Searching backwards from position 0 makes this a prefix test, so the other registers and the
    // returned value are left open.
    EXPECT_EQ(run.trace[0].rfind("int10 ax=0013 ", 0), 0u) << run.trace[0];
}

INSTANTIATE_TEST_SUITE_P(Programs, LinePrograms,
                         ::testing::Values(Program{"linedda", LineKind::Dda}, Program{"linebres", LineKind::Bresenham}),
                         [](const ::testing::TestParamInfo<Program>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vgalab_test
