// The platform's outputs, shots, trace and console text, are complete when a run ends with
// its own code: a lost one is said and ends the run with 74.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <webp/decode.h>

#include "platform/outputs/png.h"
#include "platform/outputs/run_report.h"
#include "platform/devices/scanout.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Outputs, ATraceThatCannotBeWrittenEndsTheRunWith74) {
    RunOptions options;
    options.keys = "Esc";
    options.env[pc::kTraceVariable] = "/dev/full";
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

// The launcher learns from the report whether a program reads keys: each key
// wait counts, the one that finds no key left too.
TEST(Outputs, TheRunReportCountsTheProgramsKeyWaits) {
    struct Case {
        const char* keys;
        std::string picture;
        int exit_code, key_reads;
    };
    for (const Case& c : {Case{"Esc", Sample("astronaut.bmp"), 0, 1}, Case{"", Sample("astronaut.bmp"), 255, 1},
                          Case{"Esc", "no-such.bmp", 2, 0}}) {
        const std::string report = TempDir() + "/report.txt";
        RunOptions options;
        options.keys = c.keys;
        options.env[pc::kReportVariable] = report;
        const RunResult run = RunProgram("viewbmp", {c.picture}, options);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        const std::optional<pc::RunReport> facts = pc::ReadRunReport(report);
        ASSERT_TRUE(facts) << c.keys << " " << c.picture;
        EXPECT_EQ(facts->key_reads, c.key_reads) << c.keys << " " << c.picture;
    }
    RunOptions options;
    options.keys = "1 1 Esc";
    options.env[pc::kReportVariable] = TempDir() + "/thresh.txt";
    ASSERT_EQ(RunProgram("thresh", {Sample("camera.bmp")}, options).exit_code, 0);
    EXPECT_EQ(pc::ReadRunReport(options.env[pc::kReportVariable])->key_reads, 3);
}

TEST(Outputs, AReportThatCannotBeWrittenEndsTheRunWith74AndOneNotAReportReadsAsNone) {
    RunOptions options;
    options.keys = "Esc";
    options.env[pc::kReportVariable] = "/dev/full";
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(run.exit_code, 74) << run.err;
    EXPECT_NE(run.err.find("report is lost"), std::string::npos) << run.err;
    const std::string dir = TempDir();
    for (const char* text : {"", "key_reads\n", "key_reads x\n", "key_reads 1x\n", "other 3\n"}) {
        std::ofstream(dir + "/r.txt", std::ios::binary) << text;
        EXPECT_FALSE(pc::ReadRunReport(dir + "/r.txt")) << text;
    }
    EXPECT_FALSE(pc::ReadRunReport(dir + "/missing.txt"));
}

TEST(Outputs, ATraceStandsUnderItsNameOnlyWhenComplete) {
    const std::string dir = TempDir();
    RunOptions options;
    options.keys = "Esc";
    options.env[pc::kTraceVariable] = dir + "/trace.txt";
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> bytes = ReadFile(dir + "/trace.txt");
    const std::string trace(bytes.begin(), bytes.end());
    EXPECT_EQ(trace.rfind("int10 ax=0013", 0), 0u) << trace.substr(0, 80);
    EXPECT_NE(trace.find("int10 ax=0003"), std::string::npos) << "the last mode set is in it";
    EXPECT_EQ(FolderEntries(dir), std::set<std::string>{"trace.txt"}) << "no temporary file left";
}

TEST(Outputs, ShotsIntoAFolderThatCannotBeWrittenAreRefusedAtTheStart) {
    const std::string dir = TempDir() + "/locked";
    ASSERT_EQ(::mkdir(dir.c_str(), 0555), 0);
    RunOptions options;
    options.keys = "Esc";
    options.env[pc::kShotsVariable] = dir;
    options.wrapper = AsOrdinaryUser();  // root writes into any folder
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(run.exit_code, 64) << run.err;
    EXPECT_NE(run.err.find(std::string(pc::kShotsVariable) + ": cannot write into"), std::string::npos) << run.err;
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

// The trace and the recording go where they are asked to, as shots do: into
// folders made for them, and under any name a file may have, however close
// to the longest (the temporary name they are written under must fit too).
struct OutputPathCase {
    const char* name;
    const char* variable;
    std::string path;  // below a fresh folder
};

void PrintTo(const OutputPathCase& c, std::ostream* os) { *os << c.name; }

class OutputPath : public ::testing::TestWithParam<OutputPathCase> {};

TEST_P(OutputPath, TheOutputStandsThereAndNothingElse) {
    const OutputPathCase& c = GetParam();
    const std::string dir = TempDir() + "/outputs";
    std::filesystem::create_directory(dir);
    RunOptions options;
    options.keys = "Esc";
    options.env[c.variable] = dir + "/" + c.path;
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_GT(std::filesystem::file_size(dir + "/" + c.path), 0u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().string(), dir + "/" + c.path) << "no temporary file left";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPath,
    ::testing::Values(OutputPathCase{"trace_in_new_folders", pc::kTraceVariable, "new/folders/trace.txt"},
                      OutputPathCase{"recording_in_new_folders", pc::kRecordVariable, "new/folders/run.webp"},
                      OutputPathCase{"trace_named_255_bytes", pc::kTraceVariable, std::string(251, 't') + ".txt"},
                      OutputPathCase{"recording_named_255_bytes", pc::kRecordVariable, std::string(250, 'r') + ".webp"},
                      OutputPathCase{"recording_named_255_bytes_ending_part", pc::kRecordVariable,
                                     std::string(250, 'p') + ".part"}),
    [](const ::testing::TestParamInfo<OutputPathCase>& p) { return std::string(p.param.name); });

// A picture under the longest name a file may have: its temporary name fits too.
TEST(Outputs, APngUnderTheLongestNameIsWritten) {
    const std::string path = TempDir() + "/" + std::string(251, 's') + ".png";
    pc::Picture picture;
    picture.width = 2;
    picture.height = 2;
    picture.indexed = true;
    picture.pixels = {1, 2, 3, 4};
    std::string error;
    ASSERT_TRUE(pc::WritePng(picture, path, &error)) << error;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator{}),
              1);
}

// The program run by a shell that closed some of its standard descriptors first.
RunOptions Closing(const char* redirections) {
    RunOptions options;
    options.wrapper = {"/bin/sh", "-c", std::string("exec \"$@\" ") + redirections, "sh"};
    return options;
}

bool WebPOpens(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    int width = 0, height = 0;
    return WebPGetInfo(bytes.data(), bytes.size(), &width, &height) != 0;
}

// A closed descriptor is never handed to an output file: the console text
// does not land in the recording, and it is still lost as without one.
TEST(Outputs, AClosedStandardOutputTakesNoOutputFileAndTheConsoleIsLost) {
    const std::string dir = TempDir();
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record ? "recorded" : "plain");
        RunOptions options = Closing(">&-");
        options.keys = "Esc";
        if (record) options.env[pc::kRecordVariable] = dir + "/palread.webp";
        const RunResult run = RunProgram("palread", {}, options);
        EXPECT_EQ(run.exit_code, 74) << run.err;
        EXPECT_NE(run.err.find("console output is lost"), std::string::npos) << run.err;
        if (record) {
            EXPECT_TRUE(WebPOpens(dir + "/palread.webp"));
        }
    }
}

// With standard error closed, the run-time error report and the platform's
// messages go nowhere, and the trace and the recording hold only their own.
TEST(Outputs, AClosedStandardErrorTakesNoOutputFile) {
    const std::string dir = TempDir();
    WriteFile(dir, "ICE2.BMP", std::vector<uint8_t>(100, 'B'));
    RunOptions options = Closing("2>&-");
    options.keys = "";  // the key read finds none left: a message on standard error
    options.working_dir = dir;
    options.env[pc::kTraceVariable] = dir + "/trace.txt";
    const RunResult short_file = RunProgram("fileview", {}, options);
    EXPECT_EQ(short_file.exit_code, 100);
    const std::vector<uint8_t> bytes = ReadFile(dir + "/trace.txt");
    std::istringstream trace(std::string(bytes.begin(), bytes.end()));
    int lines = 0;
    for (std::string line; std::getline(trace, line); ++lines) {
        EXPECT_TRUE(line.rfind("int10 ", 0) == 0 || line.rfind("out ", 0) == 0 || line.rfind("outw ", 0) == 0)
            << line;
    }
    EXPECT_GT(lines, 0);
    options.env.erase(pc::kTraceVariable);
    options.env[pc::kRecordVariable] = dir + "/viewbmp.webp";
    const RunResult no_keys = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(no_keys.exit_code, 255);
    EXPECT_TRUE(WebPOpens(dir + "/viewbmp.webp"));
}

// With standard input closed, keys read from it end at once, as at the end
// of input, and the outputs are whole.
TEST(Outputs, AClosedStandardInputTakesNoOutputFile) {
    const std::string dir = TempDir();
    RunOptions options = Closing("<&-");
    options.env[pc::kRecordVariable] = dir + "/viewbmp.webp";
    options.env[pc::kTraceVariable] = dir + "/trace.txt";
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(run.exit_code, 255) << run.err;
    EXPECT_NE(run.err.find("no keys left"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "^C\n");
    EXPECT_TRUE(WebPOpens(dir + "/viewbmp.webp"));
    const std::vector<uint8_t> trace = ReadFile(dir + "/trace.txt");
    EXPECT_EQ(std::string(trace.begin(), trace.end()).rfind("int10 ax=0013", 0), 0u);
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

// An output never lands on an input of its run (by any name or link), on
// another output or on a shot: the run is refused before it starts, and
// every file stays as it was.
struct ClashCase {
    const char* name;
    const char* program;
    // Lays out the run in DIR, beside DIR/pic.bmp (a sample) and DIR/ice2.bmp (another).
    void (*arrange)(const std::string& dir, RunOptions* options, std::vector<std::string>* args);
    const char* said;
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

class AClash : public ::testing::TestWithParam<ClashCase> {};

TEST_P(AClash, RefusesTheRunWith64AndLeavesEveryFileAsItWas) {
    const ClashCase& c = GetParam();
    const std::string dir = TempDir();
    const std::vector<uint8_t> picture = ReadFile(Sample("coffee-240x160-8bit.bmp"));
    const std::vector<uint8_t> viewers = ReadFile(Sample("rocket.bmp"));
    WriteFile(dir, "pic.bmp", picture);
    WriteFile(dir, "ice2.bmp", viewers);
    RunOptions options;
    options.keys = "Esc";
    options.working_dir = dir;
    std::vector<std::string> args;
    c.arrange(dir, &options, &args);
    const std::set<std::string> before = FolderEntries(dir);
    const RunResult run = RunProgram(c.program, args, options);
    EXPECT_EQ(run.exit_code, 64) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir + "/pic.bmp"), picture);
    EXPECT_EQ(ReadFile(dir + "/ice2.bmp"), viewers);
    EXPECT_EQ(FolderEntries(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, AClash,
    ::testing::Values(
        ClashCase{"recording_over_the_argument", "viewbmp",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      *args = {"pic.bmp"};
                      options->env[pc::kRecordVariable] = dir + "/pic.bmp";
                  },
                  "is the program's argument pic.bmp"},
        ClashCase{"trace_through_a_link_to_the_argument", "viewbmp",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      std::filesystem::create_symlink("pic.bmp", dir + "/link.bmp");
                      *args = {dir + "/pic.bmp"};
                      options->env[pc::kTraceVariable] = "link.bmp";
                  },
                  "VGALAB_TRACE link.bmp is the program's argument"},
        ClashCase{"trace_over_a_second_name_of_the_argument", "grayscal",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      std::filesystem::create_hard_link(dir + "/pic.bmp", dir + "/mine.bmp");
                      *args = {"mine.bmp"};
                      options->env[pc::kTraceVariable] = "pic.bmp";
                  },
                  "is the program's argument mine.bmp: an output never replaces an input"},
        ClashCase{"recording_over_the_viewers_picture_in_another_case", "bmp256",
                  [](const std::string&, RunOptions* options, std::vector<std::string>*) {
                      options->env[pc::kRecordVariable] = "ice2.bmp";
                  },
                  "VGALAB_RECORD ice2.bmp is the viewers' picture ice2.bmp"},
        ClashCase{"recording_and_trace_on_one_new_file", "viewbmp",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      *args = {"pic.bmp"};
                      options->env[pc::kRecordVariable] = dir + "/new/out";
                      options->env[pc::kTraceVariable] = "new/./out";
                  },
                  "and VGALAB_TRACE new/./out are one file"},
        ClashCase{"recording_where_a_shot_goes", "viewbmp",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      std::filesystem::create_directory(dir + "/shots");
                      *args = {"pic.bmp"};
                      options->env[pc::kShotsVariable] = "shots";
                      options->env[pc::kRecordVariable] = dir + "/shots/000.png";
                  },
                  "is where a shot of VGALAB_SHOTS shots goes"},
        ClashCase{"trace_where_a_shots_state_goes", "viewbmp",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      std::filesystem::create_directory(dir + "/shots");
                      *args = {"pic.bmp"};
                      options->env[pc::kShotsVariable] = "shots";
                      options->env[pc::kTraceVariable] = dir + "/shots/final.json";
                  },
                  "is where a shot of VGALAB_SHOTS shots goes"},
        ClashCase{"trace_on_the_shots_folder", "viewbmp",
                  [](const std::string& dir, RunOptions* options, std::vector<std::string>* args) {
                      std::filesystem::create_directory(dir + "/shots");
                      *args = {"pic.bmp"};
                      options->env[pc::kShotsVariable] = "shots";
                      options->env[pc::kTraceVariable] = dir + "/shots/";
                  },
                  "is the folder of VGALAB_SHOTS shots"}),
    [](const ::testing::TestParamInfo<ClashCase>& p) { return std::string(p.param.name); });

// A device replaces no file: both outputs may go to one, and to one named as an argument.
TEST(Outputs, OutputsToADeviceClashWithNothing) {
    RunOptions options;
    options.keys = "Esc";
    options.env[pc::kRecordVariable] = "/dev/null";
    options.env[pc::kTraceVariable] = "/dev/null";
    const RunResult run = RunProgram("viewbmp", {Sample("astronaut.bmp"), "/dev/null"}, options);
    EXPECT_EQ(run.exit_code, 1) << run.err;  // two arguments: viewbmp's own usage, not the platform's 64
}

// A signal that ends a run takes away what the run made and did not finish,
// the temporary files and the folders made for them, and ends it by the same
// signal.
struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& s, std::ostream* os) { *os << s.name; }

class AnEndingSignal : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(AnEndingSignal, TakesAwayWhatTheRunMadeAndEndsItSo) {
    const std::string dir = TempDir();
    WaitingRun run = StartWaiting("viewbmp", {Sample("astronaut.bmp")},
                                  {{pc::kTraceVariable, dir + "/new/trace/trace.txt"},
                                   {pc::kRecordVariable, dir + "/new/record/run.webp"}});
    ASSERT_TRUE(WaitForFiles(dir, 2)) << "the trace and the recording begun";
    ASSERT_EQ(::kill(run.pid, GetParam().number), 0);
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().number) << status;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << *std::filesystem::directory_iterator(dir);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AnEndingSignal,
                         ::testing::Values(EndingSignal{"interrupt", SIGINT}, EndingSignal{"terminate", SIGTERM},
                                           EndingSignal{"hang_up", SIGHUP}, EndingSignal{"quit", SIGQUIT}),
                         [](const ::testing::TestParamInfo<EndingSignal>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vgalab_test
