// The launcher's command line: what each command line asks for, and the one
// line that a bad one gets.
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/command_line.h"
#include "platform/devices/adapter.h"
#include "platform/host/settings.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

// Hands argument lists to ParseCommandLine, together with a fixed list of two program names, and
// checks the CommandLine that comes back. A result takes one of two shapes: exit_code set, with
// the text to show (a usage error or a help page), or exit_code empty, with a command and that
// command's own options filled in. Tests of good lines therefore assert that exit_code is empty
// before they look at any option, and print the text if it is not. Refused lines share one table
// and one parameterized test. The two program names also stand word for word in many expected
// messages, so a change to the list has to be made there too.
const std::vector<std::string> kPrograms = {"viewbmp", "median"};

// One refused command line. The arguments start at the command, without the launcher's own name,
// so an empty list is the launcher called bare. The fragment needs to be only a part of the
// message, long enough to tell which check refused the line.
struct BadLine {
    std::vector<std::string> args;
    std::string fragment;  // of the one line on standard error
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of BadLine. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadLine& line, std::ostream* os) {
    for (const std::string& arg : line.args) *os << arg << " ";
}

class BadCommandLine : public testing::TestWithParam<BadLine> {};

// Runs once for each entry of the table below, and holds them all to the same three rules: the
// usage exit code, the expected fragment, and a single line.
TEST_P(BadCommandLine, EndsWithOneLineAndUsageExitCode) {
    const CommandLine line = ParseCommandLine(GetParam().args, kPrograms);
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(line.exit_code.has_value());
    EXPECT_EQ(*line.exit_code, kUsageExitCode);
    EXPECT_NE(line.text.find(GetParam().fragment), std::string::npos) << line.text;
    // Even a newline at the end fails this, so the text has to come back without one.
    EXPECT_EQ(line.text.find('\n'), std::string::npos) << "one line: " << line.text;
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, BadCommandLine,
    testing::Values(BadLine{{}, "which command?"},
                    BadLine{{"frob"}, "frob is not a command"},
                    BadLine{{"--windw"}, "unknown option --windw"},
                    BadLine{{"help", "frob"}, "frob is not a command"},
                    BadLine{{"run"}, "which program? (viewbmp, median)"},
                    BadLine{{"run", "--keys"}, "--keys needs a value"},
                    BadLine{{"run", "--shots"}, "--shots needs a value"},
                    BadLine{{"run", "--windw", "viewbmp"}, "unknown option --windw"},
                    BadLine{{"run", "--seed=1", "--bogus=2", "viewbmp"}, "unknown option --bogus"},
                    BadLine{{"run", "--headless", "--window", "viewbmp"}, "--headless and --window exclude each other"},
                    BadLine{{"run", "--picture", "", "viewbmp"}, "vgalab run: --picture needs a file name, not an empty"},
                    BadLine{{"run", "--picture=", "viewbmp"}, "--picture needs a file name"},
                    BadLine{{"run", "--picture", "a.bmp", "--picture", "", "viewbmp"}, "--picture needs a file name"},
                    // An empty name writes nothing, and the run would seem to have written it.
                    BadLine{{"run", "--record", "", "viewbmp"}, "vgalab run: --record needs a file name, not an empty"},
                    BadLine{{"run", "--trace=", "viewbmp"}, "vgalab run: --trace needs a file name, not an empty"},
                    BadLine{{"run", "--shots", "", "viewbmp"}, "vgalab run: --shots needs a folder name, not an empty"},
                    BadLine{{"run", "../../../../usr/bin/id"}, "../../../../usr/bin/id is not a program of"},
                    BadLine{{"run", "vgalab_tests"}, "not a program of programs.txt (viewbmp, median)"},
                    BadLine{{"run", "."}, ". is not a program"},
                    BadLine{{"run", "bin/viewbmp"}, "bin/viewbmp is not a program"},
                    BadLine{{"demo", "--windw"}, "vgalab demo: unknown option --windw"},
                    BadLine{{"demo", "extra"}, "unexpected argument extra"},
                    BadLine{{"demo", "--out", ""}, "vgalab demo: --out needs a folder name, not an empty one"},
                    // The window writes no page, so a folder for one has no use.
                    BadLine{{"demo", "--window", "--out", "d"}, "--out and --window exclude each other"},
                    BadLine{{"demo", "--check", "--window"}, "--check and --window exclude each other"},
                    BadLine{{"demo", "--screenshot", "a.png", "--window"},
                            "--screenshot and --window exclude each other"},
                    BadLine{{"demo", "--screenshot="}, "vgalab demo: --screenshot needs a file name, not an empty one"},
                    BadLine{{"demo", "--out=", "--no-build"}, "--out needs a folder name"},
                    BadLine{{"build", "--fast"}, "vgalab build: unknown option --fast"},
                    BadLine{{"bench", "a", "b"}, "unexpected argument b"},
                    // A near miss names the nearest first, then the whole list as before.
                    BadLine{{"run", "viewbpm"}, "viewbpm is not a program of programs.txt; did you mean viewbmp? "
                                                "(viewbmp, median)"},
                    BadLine{{"run", "VIEWBMP"}, "did you mean viewbmp? (viewbmp, median)"},
                    BadLine{{"run", "medain", "x.bmp"}, "did you mean median? (viewbmp, median)"},
                    BadLine{{"demp"}, "vgalab: demp is not a command; did you mean demo? (test, demo,"},
                    BadLine{{"help", "buidl"}, "vgalab help: buidl is not a command; did you mean build? (test,"}),
    [](const testing::TestParamInfo<BadLine>& tested) {
        // Test names must be unique and may hold only letters, digits and underscores. The index
        // keeps two lines apart that would read the same once their punctuation is replaced. For
        // example {"run", "."} at index 18 becomes 18_run__, and the empty line at index 0 is just
        // 0.
        std::string name = std::to_string(tested.index);
        for (const std::string& arg : tested.param.args) {
            name += '_';
            // The cast matters because std::isalnum is undefined for a negative char.
            for (const char c : arg) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Far from every name: no guess, only the list.
TEST(LauncherCommandLine, ANameFarFromEveryProgramGetsNoGuess) {
    // The list holds C strings. Declaring the loop variable as std::string turns each into a
    // string that can be joined with + below.
    for (const std::string name : {"../../../../usr/bin/id", "vgalab_tests", "x", "."}) {
        const CommandLine line = ParseCommandLine({"run", name}, kPrograms);
        // The whole text is compared and not a fragment, so a suggestion slipped in anywhere would
        // fail.
        EXPECT_EQ(line.text, "vgalab run: " + name + " is not a program of programs.txt (viewbmp, median)");
    }
    // Here the word is only two swapped letters away from help, and still the answer to a help
    // request must not suggest anything.
    EXPECT_EQ(ParseCommandLine({"help", "hepl"}, kPrograms).text.find("did you mean"), std::string::npos);
}

// Options are read up to the first word that is neither an option nor an option's value, here
// median. From there on nothing is interpreted: the second --keys needs no value, and -- is kept
// as an ordinary argument.
TEST(LauncherCommandLine, RunOptionsSetThePlatformVariablesAndTheRestIsTheProgramsOwn) {
    const CommandLine line = ParseCommandLine({"run", "--keys", "x 1*2 Esc", "--shots", "out/s", "--trace", "t.txt",
                                               "--adapter", "ega", "--seed", "7", "--key-delay", "5", "--window",
                                               "--no-build", "median", "pic.bmp", "--keys", "--", "-x"},
                                              kPrograms);
    ASSERT_FALSE(line.exit_code.has_value()) << line.text;
    EXPECT_EQ(line.command, Command::kRun);
    EXPECT_EQ(line.run.name, "median");
    EXPECT_EQ(line.run.args, (std::vector<std::string>{"pic.bmp", "--keys", "--", "-x"}));
    // Comparing the whole map also catches entries that nobody asked for. The single option
    // --window yields two of them, the window variable as 1 and the headless variable as 0.
    // --no-build is no setting and shows only in the build flag.
    EXPECT_EQ(line.run.settings, (std::map<std::string, std::string>{{pc::kKeysVariable, "x 1*2 Esc"},
                                                                     {pc::kShotsVariable, "out/s"},
                                                                     {pc::kTraceVariable, "t.txt"},
                                                                     {pc::kAdapterVariable, "ega"},
                                                                     {pc::kSeedVariable, "7"},
                                                                     {pc::kKeyDelayVariable, "5"},
                                                                     {pc::kHeadlessVariable, "0"},
                                                                     {pc::kWindowVariable, "1"}}));
    EXPECT_FALSE(line.run.build);
}

// Giving --picture changes how the output paths are handed on: relative ones are made absolute
// from the folder the launcher was called in. Without it they stay as typed.
TEST(LauncherCommandLine, WithAPictureTheOutputPathsAreTheCallersFolders) {
    // Read at run time, since the expected path depends on where the tests are started.
    const std::string here = std::filesystem::current_path().string();
    const CommandLine line = ParseCommandLine({"run", "--picture", "p.bmp", "--shots", "out/s", "--trace",
                                               "/dev/stderr", "--keys", "a/b", "viewbmp", "x.bmp"},
                                              kPrograms);
    ASSERT_FALSE(line.exit_code.has_value()) << line.text;
    EXPECT_EQ(line.run.picture, "p.bmp");  // opened from here by the run itself
    // Three cases in one map: out/s is relative and gets the current folder in front, /dev/stderr
    // is already absolute and stays, and the keys a/b hold a slash but are no path, so they must
    // not be touched.
    EXPECT_EQ(line.run.settings, (std::map<std::string, std::string>{{pc::kShotsVariable, here + "/out/s"},
                                                                     {pc::kTraceVariable, "/dev/stderr"},
                                                                     {pc::kKeysVariable, "a/b"}}));
    EXPECT_EQ(line.run.args, std::vector<std::string>{"x.bmp"});
    // The same --shots value without a picture, to show that the picture is what triggers the
    // change.
    const CommandLine without = ParseCommandLine({"run", "--shots", "out/s", "viewbmp"}, kPrograms);
    EXPECT_EQ(without.run.settings.at(pc::kShotsVariable), "out/s");
    EXPECT_TRUE(without.run.picture.empty());
}

// An empty value is a real value for --keys: it replaces the earlier "a" and stays in the map as
// an empty entry. This differs from the file and folder options, where an empty value is refused.
TEST(LauncherCommandLine, RunSettingsTakeTheLastOfARepeatedOptionAndAllowEmptyAndDashValues) {
    const CommandLine line =
        ParseCommandLine({"run", "--keys", "a", "--keys", "", "--seed=-", "--headless", "viewbmp"}, kPrograms);
    ASSERT_FALSE(line.exit_code.has_value()) << line.text;
    // --seed=- passes the dash through as it is, so the parser does not check that a seed is a
    // number. --headless sets its own variable alone, with no window entry beside it.
    EXPECT_EQ(line.run.settings, (std::map<std::string, std::string>{
                                     {pc::kKeysVariable, ""}, {pc::kSeedVariable, "-"}, {pc::kHeadlessVariable, "1"}}));
    EXPECT_TRUE(line.run.args.empty());
    EXPECT_TRUE(line.run.build);
    EXPECT_TRUE(line.notes.empty());
    // --OPTION= is the empty value too, not the next argument; after NAME it is the program's.
    const CommandLine empty = ParseCommandLine({"run", "--keys=", "--seed", "3", "viewbmp", "--keys=", "x"}, kPrograms);
    ASSERT_FALSE(empty.exit_code.has_value()) << empty.text;
    EXPECT_EQ(empty.run.settings, (std::map<std::string, std::string>{{pc::kKeysVariable, ""}, {pc::kSeedVariable, "3"}}));
    EXPECT_EQ(empty.run.args, (std::vector<std::string>{"--keys=", "x"}));
    // Only the first = separates the option from its value, so the folder is x=y.
    EXPECT_EQ(ParseCommandLine({"demo", "--out=x=y", "--no-build"}, kPrograms).demo.out_dir, "x=y");
}

// A misplaced option is not an error: exit_code stays empty, the program gets the words unchanged,
// and no setting is made from them. The user only gets a note.
TEST(LauncherCommandLine, ALauncherOptionAfterNameGetsAHintAndGoesToTheProgram) {
    const CommandLine line =
        ParseCommandLine({"run", "viewbmp", "pic.bmp", "--keys", "Esc", "--shots=out", "--keys", "x"}, kPrograms);
    ASSERT_FALSE(line.exit_code.has_value()) << line.text;
    EXPECT_EQ(line.run.args, (std::vector<std::string>{"pic.bmp", "--keys", "Esc", "--shots=out", "--keys", "x"}));
    EXPECT_TRUE(line.run.settings.empty());
    // There are three misplaced options but one note. It names --keys once although it was typed
    // twice, and shows --shots without its =out.
    ASSERT_EQ(line.notes.size(), 1u);
    EXPECT_NE(line.notes[0].find("--keys, --shots after viewbmp"), std::string::npos) << line.notes[0];
    EXPECT_NE(line.notes[0].find("options go before NAME"), std::string::npos) << line.notes[0];
}

// Besides the options given, this pins the defaults of those left out: building is on, the window
// is off, and an empty screenshot name means that none was asked for.
TEST(LauncherCommandLine, DemoAndBenchTakeTheirOptions) {
    const CommandLine demo = ParseCommandLine({"demo", "--window", "--no-build"}, kPrograms);
    ASSERT_FALSE(demo.exit_code.has_value()) << demo.text;
    EXPECT_EQ(demo.command, Command::kDemo);
    EXPECT_TRUE(demo.demo.window);
    EXPECT_FALSE(demo.demo.build);
    // --check goes together with a folder, while the table of bad lines refuses it together with
    // --window.
    const CommandLine page = ParseCommandLine({"demo", "--out", "/tmp/d", "--aspect-shots", "--check"}, kPrograms);
    ASSERT_FALSE(page.exit_code.has_value()) << page.text;
    EXPECT_FALSE(page.demo.window);
    EXPECT_EQ(page.demo.out_dir, "/tmp/d");
    EXPECT_TRUE(page.demo.aspect_shots);
    EXPECT_TRUE(page.demo.check);
    EXPECT_TRUE(page.demo.build);
    EXPECT_TRUE(page.demo.screenshot.empty());
    const CommandLine shot = ParseCommandLine({"demo", "--screenshot", "docs/demo_page.png"}, kPrograms);
    ASSERT_FALSE(shot.exit_code.has_value()) << shot.text;
    EXPECT_EQ(shot.demo.screenshot, "docs/demo_page.png");
    const CommandLine bench = ParseCommandLine({"bench", "Median.*"}, kPrograms);
    ASSERT_FALSE(bench.exit_code.has_value()) << bench.text;
    EXPECT_EQ(bench.command, Command::kBench);
    EXPECT_EQ(bench.bench.filter, "Median.*");
}

// The test command is left out of this loop because its help does not come from the parser; the
// last test in the file covers it.
TEST(LauncherCommandLine, EachCommandHasItsOwnHelpAndHelpCommandShowsTheSame) {
    for (const std::string command : {"demo", "run", "build", "bench"}) {
        SCOPED_TRACE(command);
        const CommandLine own = ParseCommandLine({command, "--help"}, kPrograms);
        // Compares the optional itself with 0, so an empty one fails as well as a wrong code.
        ASSERT_EQ(own.exit_code, 0) << own.text;
        EXPECT_NE(own.text.find("vgalab " + command), std::string::npos) << own.text;
        EXPECT_EQ(ParseCommandLine({"help", command}, kPrograms).text, own.text);
        EXPECT_EQ(ParseCommandLine({"--help", command}, kPrograms).text, own.text);
    }
    const std::string run_help = ParseCommandLine({"run", "-h"}, kPrograms).text;
    // The last entry is no option but the sentence that states the rule about arguments after the
    // program's name, so it cannot be dropped from the help unnoticed.
    for (const char* option : {"--keys", "--shots", "--trace", "--adapter", "--seed", "--headless", "--window",
                               "--key-delay", "--no-build", "everything after NAME is the program's own"}) {
        EXPECT_NE(run_help.find(option), std::string::npos) << option;
    }
}

// The help and docs/running.md name the platform's adapters and key pauses,
// so a new profile or pause shows in both.
TEST(LauncherCommandLine, RunHelpAndDocsNameThePlatformsAdaptersAndKeyPauses) {
    const std::string run_help = ParseCommandLine({"run", "--help"}, kPrograms).text;
    const size_t adapter_at = run_help.find("--adapter");
    // Cuts out the part of the help that belongs to --adapter, so that a name mentioned elsewhere
    // does not count. This relies on --seed coming after --adapter in the help; if it came
    // earlier, the length would wrap around and the cut would run to the end of the text.
    const std::string adapter_help = run_help.substr(adapter_at, run_help.find("--seed") - adapter_at);
    const std::string key_delay_help = run_help.substr(run_help.find("--key-delay"));
    const std::string docs = vgalab_test::ReadText(vgalab_test::SourceDir() + "/docs/running.md");
    // Returns the first table row of the document that starts with the option, up to the end of
    // its line. A missing row gives an empty string, so the searches in it fail as ordinary
    // expectations instead of throwing.
    const auto DocsRow = [&docs](const std::string& option) {
        const size_t at = docs.find("| `" + option);
        return at == std::string::npos ? std::string() : docs.substr(at, docs.find('\n', at) - at);
    };
    const std::string adapter_row = DocsRow("--adapter NAME");
    const std::string key_delay_row = DocsRow("--key-delay MS");
    // The extra separator at the end lets the loop treat the last name like the others. With "a,
    // b, " it finds separators at 1 and 4, takes a and b, then searches from 6, finds nothing and
    // stops.
    std::string names = pc::AdapterProfileNames() + ", ";
    for (size_t at = 0, next; (next = names.find(", ", at)) != std::string::npos; at = next + 2) {
        const std::string name = names.substr(at, next - at);
        EXPECT_NE(adapter_help.find(name), std::string::npos) << name << " in " << adapter_help;
        // The backquotes keep a name from matching inside a longer one.
        EXPECT_NE(adapter_row.find("`" + name + "`"), std::string::npos) << name << " in " << adapter_row;
    }
    EXPECT_NE(adapter_help.find(std::string("(default ") + pc::kDefaultAdapterProfile + ")"), std::string::npos);
    EXPECT_NE(adapter_row.find(std::string("`") + pc::kDefaultAdapterProfile + "` (default)"), std::string::npos);
    // The expected numbers come from the platform's constants, so changing a pause without
    // changing the help and the document fails here.
    const std::string watched = std::to_string(pc::kWatchedKeyDelayMs), recorded = std::to_string(pc::kRecordKeyPauseMs);
    EXPECT_NE(key_delay_help.find("default " + watched + " in the window"), std::string::npos) << key_delay_help;
    EXPECT_NE(key_delay_help.find("counts " + recorded + " for each key"), std::string::npos) << key_delay_help;
    EXPECT_NE(key_delay_row.find("default " + watched + " in the window"), std::string::npos) << key_delay_row;
    EXPECT_NE(key_delay_row.find("counts " + recorded + " ms a key"), std::string::npos) << key_delay_row;
    EXPECT_NE(DocsRow("--record FILE").find("else " + recorded + " ms"), std::string::npos);
}

TEST(LauncherCommandLine, HelpListsTheCommandsAndLeavesTheTestsToTheScript) {
    const CommandLine help = ParseCommandLine({"help"}, kPrograms);
    ASSERT_EQ(help.exit_code, 0);
    for (const char* command : {"test", "demo", "run", "build", "bench", "help"}) {
        // The newline, the two spaces and the space after the name require a line of its own in
        // the list; a mention inside a sentence is not enough.
        EXPECT_NE(help.text.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_EQ(ParseCommandLine({"--help"}, kPrograms).text, help.text);
    // Both spellings must end up as the test command with --help as its argument. exit_code stays
    // empty, so the launcher does not answer by itself. The vector types are written out because a
    // range-based for cannot deduce a type from nested braces.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"help", "test"},
                                                 std::vector<std::string>{"test", "--help"}}) {
        const CommandLine test = ParseCommandLine(args, kPrograms);
        EXPECT_FALSE(test.exit_code.has_value());
        EXPECT_EQ(test.command, Command::kTest);
        EXPECT_EQ(test.test_args, std::vector<std::string>{"--help"});
    }
}

}  // namespace
}  // namespace launcher
