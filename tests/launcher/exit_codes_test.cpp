// The launcher's exit codes: the numbers a user and the script see.
#include "launcher/exit_codes.h"

#include <signal.h>

#include <map>
#include <regex>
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
    std::istringstream script(FileText(vgalab_test::SourceDir() + "/vgalab"));
    std::map<std::string, int> found;
    const std::regex assignment("(EX_[A-Z]+)=([0-9]+)");
    std::smatch match;
    for (std::string line; std::getline(script, line);) {
        if (std::regex_match(line, match, assignment)) found[match[1]] = std::stoi(match[2]);
    }
    EXPECT_EQ(found, shared);
}

}  // namespace
}  // namespace launcher
