// The platform's outputs, shots, trace and console text, are complete when a run ends with
// its own code: a lost one is said and ends the run with 74.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {
namespace {

TEST(Outputs, ATraceThatCannotBeWrittenEndsTheRunWith74) {
    RunOptions options;
    options.keys = "Esc";
    options.env["VGALAB_TRACE"] = "/dev/full";
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(run.exit_code, 74) << run.err;
    EXPECT_NE(run.err.find("trace /dev/full is lost"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("74"), std::string::npos) << "the message names the code: " << run.err;
}

// The console text goes to standard output; a full disk there is a lost output
// too, not a run that went well.
TEST(Outputs, ConsoleTextThatCannotBeWrittenEndsTheRunWith74) {
    RunOptions options;
    options.keys = "Esc";
    options.wrapper = {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"};
    const RunResult run = RunProgram("palread", {}, options);
    EXPECT_EQ(run.exit_code, 74) << run.err;
    EXPECT_NE(run.err.find("console output is lost"), std::string::npos) << run.err;
}

TEST(Outputs, ATraceStandsUnderItsNameOnlyWhenComplete) {
    const std::string dir = TempDir();
    RunOptions options;
    options.keys = "Esc";
    options.env["VGALAB_TRACE"] = dir + "/trace.txt";
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> bytes = ReadFile(dir + "/trace.txt");
    const std::string trace(bytes.begin(), bytes.end());
    EXPECT_EQ(trace.rfind("int10 ax=0013", 0), 0u) << trace.substr(0, 80);
    EXPECT_NE(trace.find("int10 ax=0003"), std::string::npos) << "the last mode set is in it";
    EXPECT_FALSE(std::filesystem::exists(dir + "/trace.txt.part"));
}

TEST(Outputs, ShotsIntoAFolderThatCannotBeWrittenAreRefusedAtTheStart) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    const std::string dir = TempDir() + "/locked";
    ASSERT_EQ(::mkdir(dir.c_str(), 0555), 0);
    RunOptions options;
    options.keys = "Esc";
    options.env["VGALAB_SHOTS"] = dir;
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(run.exit_code, 64);
    EXPECT_NE(run.err.find("VGALAB_SHOTS: cannot write into"), std::string::npos) << run.err;
}

TEST(Outputs, AConsoleNobodyReadsIsNoReasonToDie) {
    // Standard output a pipe whose reader has gone: "^C" at the break cannot be written.
    RunOptions options;
    options.keys = "Ctrl+Break";
    options.wrapper = {"/usr/bin/python3", "-c",
                       "import os, signal, sys\n"
                       "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
                       "r, w = os.pipe(); os.close(r); os.dup2(w, 1)\n"
                       "os.execv(sys.argv[1], sys.argv[1:])"};
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(run.exit_code, 255) << run.err;
}

}  // namespace
}  // namespace vgalab_test
