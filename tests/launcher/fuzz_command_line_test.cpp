// ./vgalab fuzz [SECONDS] [NAME...]: what a command line asks for, and the
// one line a bad one gets.
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/command_line.h"

namespace launcher {
namespace {

// ParseCommandLine takes the known programs beside the arguments. The good lines below name
// fixedlayout and rle8, which are not in this list, so parsing does not look fuzz names up in it.
const std::vector<std::string> kOneProgram = {"viewbmp"};

// One accepted line and the request it must give.
struct FuzzLine {
    std::vector<std::string> args;  // after "fuzz"
    int seconds;
    std::vector<std::string> names;
    // False when --no-build is among the arguments, true otherwise.
    bool build;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in FuzzLine's own
// namespace; a failure then shows the command line instead of raw bytes.
void PrintTo(const FuzzLine& line, std::ostream* os) {
    *os << "fuzz";
    for (const std::string& arg : line.args) *os << " " << arg;
}

class GoodFuzzLine : public testing::TestWithParam<FuzzLine> {};

TEST_P(GoodFuzzLine, GivesSecondsNamesAndBuild) {
    std::vector<std::string> args{"fuzz"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CommandLine line = ParseCommandLine(args, kOneProgram);
    // A set exit code means that parsing ended with a text to show, so the checks of the request
    // below would say nothing.
    ASSERT_FALSE(line.exit_code.has_value()) << line.text;
    EXPECT_EQ(line.command, Command::kFuzz);
    EXPECT_EQ(line.fuzz.seconds, GetParam().seconds);
    EXPECT_EQ(line.fuzz.names, GetParam().names);
    EXPECT_EQ(line.fuzz.build, GetParam().build);
}

// An empty line gives the defaults: 60 seconds, no names, a build. A first word of digits is
// SECONDS, read as decimal, so 007 is 7; without one, every word is a name. 999999999 is the upper
// bound.
INSTANTIATE_TEST_SUITE_P(
    Launcher, GoodFuzzLine,
    testing::Values(FuzzLine{{}, 60, {}, true},
                    FuzzLine{{"600"}, 600, {}, true},
                    FuzzLine{{"1", "fixedlayout"}, 1, {"fixedlayout"}, true},
                    FuzzLine{{"fixedlayout", "rle8"}, 60, {"fixedlayout", "rle8"}, true},
                    FuzzLine{{"--no-build", "30", "rle8"}, 30, {"rle8"}, false},
                    FuzzLine{{"007"}, 7, {}, true},
                    FuzzLine{{"999999999"}, 999999999, {}, true}));

struct BadFuzzLine {
    std::vector<std::string> args;
    std::string fragment;
};

void PrintTo(const BadFuzzLine& line, std::ostream* os) {
    *os << "fuzz";
    for (const std::string& arg : line.args) *os << " " << arg;
}

class BadFuzzCommandLine : public testing::TestWithParam<BadFuzzLine> {};

TEST_P(BadFuzzCommandLine, EndsWithOneLineAndUsageExitCode) {
    std::vector<std::string> args{"fuzz"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CommandLine line = ParseCommandLine(args, kOneProgram);
    // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(line.exit_code.has_value());
    EXPECT_EQ(*line.exit_code, kUsageExitCode);
    EXPECT_NE(line.text.find(GetParam().fragment), std::string::npos) << line.text;
    // Even a newline at the end of the text fails here.
    EXPECT_EQ(line.text.find('\n'), std::string::npos) << "one line: " << line.text;
}

// 0 and 1000000000 lie just outside the range. The twenty nines do not fit in 64 bits and must
// still be quoted as typed. A dash before digits is a bad number, a dash before letters an unknown
// option.
INSTANTIATE_TEST_SUITE_P(
    Launcher, BadFuzzCommandLine,
    testing::Values(BadFuzzLine{{"0"}, "SECONDS must be a whole number from 1"},
                    BadFuzzLine{{"1000000000"}, "SECONDS must be a whole number from 1"},
                    BadFuzzLine{{"99999999999999999999"}, "not 99999999999999999999"},
                    BadFuzzLine{{"--fast"}, "vgalab fuzz: unknown option --fast"},
                    BadFuzzLine{{"-5"}, "SECONDS must be a whole number from 1 to 999999999, not -5"},
                    BadFuzzLine{{"-0"}, "not -0"},
                    BadFuzzLine{{"--no-build", "-99999999999"}, "not -99999999999"}),
    [](const testing::TestParamInfo<BadFuzzLine>& tested) {
        // GoogleTest wants unique names of letters, digits and underscores. The index makes them
        // unique: -5, the case with index 4, becomes 4__5.
        std::string name = std::to_string(tested.index);
        for (const std::string& arg : tested.param.args) {
            name += '_';
            // isalnum is undefined for a negative char, hence the cast.
            for (const char c : arg) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(LauncherCommandLine, FuzzHasItsHelpAndIsListed) {
    const CommandLine own = ParseCommandLine({"fuzz", "--help"}, kOneProgram);
    // Comparing the optional with 0 also fails when no exit code is set.
    ASSERT_EQ(own.exit_code, 0) << own.text;
    EXPECT_NE(own.text.find("vgalab fuzz"), std::string::npos) << own.text;
    EXPECT_NE(own.text.find("--no-build"), std::string::npos) << own.text;
    EXPECT_EQ(ParseCommandLine({"help", "fuzz"}, kOneProgram).text, own.text);
    // The newline and the two spaces tie the match to the start of a line of the list, not to a
    // mention of fuzz in running text.
    EXPECT_NE(ParseCommandLine({"help"}, kOneProgram).text.find("\n  fuzz "), std::string::npos);
}

}  // namespace
}  // namespace launcher
