// Console text as standard output receives it: the PC's line end, CR LF, as
// the host's LF, wherever the program's writes split it; every other byte as
// written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/support/machine.h"

namespace {

using vgalab_test::TestMachine;

struct ConsoleCase {
    const char* name;
    std::vector<std::string> writes;  // one pc::Write each
    const char* out;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class Console : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(Console, WritesThePcsLineEndAsTheHostsAndAllElseAsItIs) {
    const ConsoleCase& c = GetParam();
    TestMachine m;
    ::testing::internal::CaptureStdout();
    for (const std::string& text : c.writes) pc::Write(text);
    m.machine().Finish();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Console,
    ::testing::Values(ConsoleCase{"line_end", {"R, G, B\r\n"}, "R, G, B\n"},
                      ConsoleCase{"line_end_split_between_writes", {"1, 2\r", "\n3"}, "1, 2\n3"},
                      ConsoleCase{"lone_cr_kept", {"a\rb"}, "a\rb"},
                      ConsoleCase{"lone_lf_kept", {"a\nb"}, "a\nb"},
                      ConsoleCase{"cr_at_the_very_end_kept", {"a", "\r"}, "a\r"},
                      ConsoleCase{"cr_before_a_line_end", {"a\r\r\n"}, "a\r\n"},
                      ConsoleCase{"cr_then_another_write", {"a\r", "b"}, "a\rb"}),
    [](const ::testing::TestParamInfo<ConsoleCase>& p) { return std::string(p.param.name); });

// WriteLine and the caret of a Ctrl-Break end their lines the same way.
TEST(Console, WriteLineAndTheBreakEndTheirLinesAlike) {
    TestMachine m;
    ::testing::internal::CaptureStdout();
    pc::WriteLine("video mode error");
    pc::Write(int64_t{63});
    pc::WriteLine();
    EXPECT_THROW(pc::WaitForKey(), pc::ProgramEnd) << "no keys: a Ctrl-Break";
    m.machine().Finish();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "video mode error\n63\n^C\n");
}

}  // namespace
