// The launcher's exit codes: the numbers a user and the script see.
#include "launcher/exit_codes.h"

#include <signal.h>

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/text.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

TEST(LauncherExitCodes, AreTheNumbersOfSysexitsAndTheShell) {
    EXPECT_EQ(kFailedExitCode, 1);
    EXPECT_EQ(kUsageExitCode, 64);
    EXPECT_EQ(kNoInputExitCode, 66);
    EXPECT_EQ(kNoPackageExitCode, 69);
    EXPECT_EQ(kBuildFailedExitCode, 70);
    EXPECT_EQ(kCannotCreateExitCode, 73);
    EXPECT_EQ(kOutputLostExitCode, 74);
    EXPECT_EQ(kBadListExitCode, 78);
    EXPECT_EQ(kNotRunnableExitCode, 126);
    EXPECT_EQ(kNotStartedExitCode, 127);
    EXPECT_EQ(SignalExitCode(SIGINT), 130);
}

// The script names the codes it shares with the launcher.
TEST(LauncherExitCodes, TheScriptUsesTheSame) {
    const std::map<std::string, int> shared = {
        {"EX_USAGE", kUsageExitCode}, {"EX_UNAVAILABLE", kNoPackageExitCode}, {"EX_SOFTWARE", kBuildFailedExitCode}};
    std::istringstream script(vgalab_test::ReadText(vgalab_test::SourceDir() + "/vgalab"));
    std::map<std::string, int> found;
    // Lines of the form EX_NAME=NUMBER.
    for (std::string line; std::getline(script, line);) {
        const size_t equals = line.find('=');
        if (line.starts_with("EX_") && equals != std::string::npos && AllDigits(line.substr(equals + 1))) {
            found[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        }
    }
    EXPECT_EQ(found, shared);
}

}  // namespace
}  // namespace launcher
