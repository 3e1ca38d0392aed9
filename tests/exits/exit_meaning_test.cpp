// The line `run` adds for a program's exit code.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "exits/exit_meaning.h"
#include "launcher/exit_codes.h"
#include "platform/exit_codes.h"

namespace launcher {
namespace {

// Checks the text that ExitMeaning gives for an exit code and the context of the program that
// ended. Viewbmp supplies a context with every field filled in, and the parameterised test looks
// for a fragment of the message for each code. The plain tests cover exit code 0, a program
// without a sample, and the code shared by two kinds of failure. The sample and the picture path
// differ on purpose in use: the usage message quotes the first, the file messages the second.
ExitContext Viewbmp() {
    return {.program = "viewbmp", .usage = "viewbmp PICTURE", .sample = "samples/astronaut.bmp",
            .picture_path = "/home/me/pics/missing.bmp", .adapter = "ega"};
}

struct Meaning {
    int exit_code;
    std::string fragment;
};

void PrintTo(const Meaning& meaning, std::ostream* os) { *os << "exit code " << meaning.exit_code; }

class ExitMeaningOf : public testing::TestWithParam<Meaning> {};

TEST_P(ExitMeaningOf, SaysWhatTheCodeMeans) {
    const std::string meaning = ExitMeaning(GetParam().exit_code, Viewbmp());
    EXPECT_NE(meaning.find(GetParam().fragment), std::string::npos) << meaning;
    // The message must fit on one line, whatever the code.
    EXPECT_EQ(meaning.find('\n'), std::string::npos);
}

// Each code may appear only once, because the test name is built from it and gtest refuses
// duplicate names. For 152 only the number is asked for, while 42 stands for codes without a
// meaning of their own.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ExitMeaningOf,
    testing::Values(
        Meaning{1, "wrong number of arguments (usage: viewbmp PICTURE, e.g. ./vgalab run viewbmp "
                   "samples/astronaut.bmp)"},
        Meaning{2, "the file cannot be opened: /home/me/pics/missing.bmp"},
        Meaning{5, "access denied: /home/me/pics/missing.bmp cannot be opened as a file (a folder of that name, or "
                   "no permission to read it)"},
        Meaning{3, "the video mode cannot be set on this adapter (ega)"},
        Meaning{64, "a bad platform setting"},
        Meaning{74, "could not be written"},
        Meaning{255, "Ctrl-Break, or the end of the key script"},
        Meaning{100, "run-time error 100, a read past the end of the file"},
        Meaning{101, "run-time error 101, a disk write error"},
        Meaning{103, "run-time error 103, a file not open"},
        Meaning{106, "run-time error 106, an invalid numeric format"},
        Meaning{200, "run-time error 200, division by zero"},
        Meaning{205, "run-time error 205, a floating point overflow"},
        Meaning{207, "run-time error 207, an invalid floating point operation"},
        Meaning{152, "run-time error 152"},
        Meaning{70, "the page's module failed under the run, or the launcher could not build what it runs"},
        Meaning{42, "a code the programs do not use"}),
    [](const testing::TestParamInfo<Meaning>& tested) { return "Code" + std::to_string(tested.param.exit_code); });

TEST(LauncherExitMeaning, ZeroNeedsNoWordsAndAProgramWithoutSampleTakesNoArguments) {
    EXPECT_EQ(ExitMeaning(0, Viewbmp()), "");
    // The "-" as sample stands for a program that takes no arguments, so the message for code 1
    // says so instead of giving an example command.
    const ExitContext clock{.program = "clock", .usage = "clock", .sample = "-", .picture_path = "", .adapter = ""};
    EXPECT_EQ(ExitMeaning(1, clock), "wrong number of arguments (usage: clock, no arguments)");
    EXPECT_EQ(ExitMeaning(2, clock), "the file cannot be opened");
    // The 40 characters are exactly the length of the expected text, so only the opening is fixed
    // and the rest of the message may change.
    EXPECT_EQ(ExitMeaning(5, clock).substr(0, 40), "access denied: the file cannot be opened");
    EXPECT_EQ(ExitMeaning(3, clock), "the video mode cannot be set on this adapter (svga)");
}

// The one code that a failed module and a failed build share is the one whose words say both.
TEST(LauncherExitMeaning, TheModulesAndTheBuildsFailureShareOneExplanation) {
    // The two constants come from different headers, and one explanation serves both only while
    // they are equal. The next check makes sure that the shared code does not fall through to the
    // words for an unused one.
    EXPECT_EQ(kBuildFailedExitCode, pc::kModuleFailedExitCode);
    EXPECT_EQ(ExitMeaning(pc::kModuleFailedExitCode, Viewbmp()).find("do not use"), std::string::npos);
}

}  // namespace
}  // namespace launcher
