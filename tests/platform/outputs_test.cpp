// The platform's outputs, shots, trace and console text, are complete when a run ends with
// its own code: a lost one is said and ends the run with 74.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scanout.h"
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


// last.png: the picture a mode set replaced, so that a run that draws after
// its last key read and then leaves for text mode still shows its last picture.
bool AllBlack(const pc::Picture& picture) {
    std::vector<uint8_t> rgb;
    pc::PictureToRgb(picture, rgb);
    return std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 0; });
}

TEST(Outputs, TheLastShotIsThePictureTheReturnToTextModeReplaced) {
    RunOptions options;
    options.shots = true;
    options.keys = "x";
    // The key starts the fade; its last reload leaves every entry black, then text mode.
    const RunResult fade = RunProgram("fadeout", {Sample("rocket.bmp")}, options);
    ASSERT_EQ(fade.exit_code, 0) << fade.err;
    EXPECT_FALSE(AllBlack(LoadShot(fade.shots_dir + "/000.png")));
    EXPECT_TRUE(AllBlack(LoadShot(fade.shots_dir + "/last.png")));
    EXPECT_FALSE(fade.HasFinal());
}

TEST(Outputs, TheLastShotHoldsWhatWasDrawnAfterTheLastKey) {
    RunOptions options;
    options.shots = true;
    options.keys = "Esc";
    options.seed = 1;
    // Esc draws one last random line before text mode.
    const RunResult lines = RunProgram("linebres", {}, options);
    ASSERT_EQ(lines.exit_code, 0) << lines.err;
    const pc::Picture before = LoadShot(lines.shots_dir + "/000.png");
    const pc::Picture last = LoadShot(lines.shots_dir + "/last.png");
    EXPECT_NE(before.pixels, last.pixels);
    // A program that changes nothing after its key leaves the same picture.
    const RunResult view = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    ASSERT_EQ(view.exit_code, 0) << view.err;
    EXPECT_EQ(LoadShot(view.shots_dir + "/000.png").pixels, LoadShot(view.shots_dir + "/last.png").pixels);
}

TEST(Outputs, ARunInTextModeAloneLeavesNoLastShot) {
    RunOptions options;
    options.shots = true;
    options.keys = "Esc";
    options.adapter = "vga";  // no VBE: "video mode error", no graphics at all
    const RunResult run = RunProgram("tcgrad", {}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(run.shots_dir + "/last.png"));
}

}  // namespace
}  // namespace vgalab_test
