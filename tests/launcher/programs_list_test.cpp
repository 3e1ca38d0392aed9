// programs.txt as the launcher reads it.
#include <string>

#include <gtest/gtest.h>

#include "launcher/programs_list.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace {

// Follows a line of programs.txt from its text to the usage and the command line shown for it.
// ParseProgramsList turns the text into ProgramLine entries, and ParseRunField splits a run field
// into a picture, settings and program arguments. ProgramUsage and RunCommandLine work on a parsed
// line, so their tests first parse a list of one line. Bad input makes the parsers return false
// with a message, and the tests look for the fragment a person needs, with the line number where
// the list is at fault.
TEST(LauncherProgramsList, ReadsTheFiveFieldsSkippingCommentsAndBlankLines) {
    // The layout varies on purpose: the median line has no blanks around its first bars and ends
    // in \r\n, and the clock line has no newline at all.
    const std::string text =
        "# name | folder | run | keys | what the run shows\n"
        "\n"
        "viewbmp | palette | samples/a.bmp | Esc | The picture.\n"
        "  median|filters|samples/b.bmp|Space x 2 Esc|Noise \"gone\" | mostly\r\n"
        "viewbmp | palette | samples/c.bmp | Esc | Another.\n"
        "clock | demos | - | Esc | No picture";
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList(text, &list, &error)) << error;
    // Six lines less the comment and the blank one leave four; the second viewbmp line is kept as
    // an entry of its own.
    ASSERT_EQ(list.lines.size(), 4u);
    EXPECT_EQ(list.lines[1].name, "median");
    EXPECT_EQ(list.lines[1].folder, "filters");
    EXPECT_EQ(list.lines[1].run, "samples/b.bmp");
    EXPECT_EQ(list.lines[1].call.args, std::vector<std::string>{"samples/b.bmp"});
    EXPECT_EQ(list.lines[1].keys, "Space x 2 Esc");
    EXPECT_EQ(list.lines[1].caption, "Noise \"gone\" | mostly");  // the caption takes the rest of the line
    // Skipped lines still count: comment 1, blank 2, viewbmp 3, median 4.
    EXPECT_EQ(list.lines[1].line_number, 4);
    EXPECT_EQ(list.lines[3].caption, "No picture");
    // Four entries give three names, since a repeated program is named once, at its first place.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"viewbmp", "median", "clock"}));
    ASSERT_NE(list.Find("viewbmp"), nullptr);
    EXPECT_EQ(list.Find("viewbmp")->run, "samples/a.bmp");  // the first line of a program
    EXPECT_EQ(list.Find("vgalab_tests"), nullptr);
}

TEST(LauncherProgramsList, TheUsageFollowsTheArgumentsOfTheRun) {
    struct Case {
        std::string run, usage;
    };
    // Only what is left for the program shows in the usage. In "--adapter vga samples/a.bmp" the
    // option takes vga and the file remains, giving PICTURE; in "--picture samples/a.bmp" the file
    // is the option's own value and nothing remains.
    for (const Case& c : {Case{"samples/a.bmp", "viewbmp PICTURE"}, Case{"-", "viewbmp"},
                          Case{"--seed 3", "viewbmp"}, Case{"--picture samples/a.bmp", "viewbmp"},
                          Case{"--adapter vga samples/a.bmp", "viewbmp PICTURE"}}) {
        ProgramsList list;
        std::string error;
        ASSERT_TRUE(ParseProgramsList("viewbmp | palette | " + c.run + " | Esc | c\n", &list, &error)) << error;
        EXPECT_EQ(ProgramUsage(list.lines[0]), c.usage) << c.run;
    }
}

TEST(LauncherProgramsList, TheRunFieldIsTheLaunchersOptionsThenTheProgramsArguments) {
    struct Case {
        std::string field;
        RunField want;
    };
    // Settings keep the order of the field, so --seed=3 before --adapter gives the seed first. A
    // value may follow an equals sign or blanks, and tabs separate words too. 18446744073709551615
    // is the largest 64-bit unsigned number and must come through digit for digit. The single-dash
    // -x is no launcher option and goes to the program.
    const Case cases[] = {
        {"-", {}},
        {"samples/chelsea.bmp", {.picture = "", .settings = {}, .args = {"samples/chelsea.bmp"}}},
        {"--picture samples/coffee-240x160-rle8.bmp",
         {.picture = "samples/coffee-240x160-rle8.bmp", .settings = {}, .args = {}}},
        {"--adapter svga-32bpp", {.picture = "", .settings = {{pc::kAdapterVariable, "svga-32bpp"}}, .args = {}}},
        {"  --seed=3\t--adapter  vga a.bmp b.bmp ",
         {.picture = "", .settings = {{pc::kSeedVariable, "3"}, {pc::kAdapterVariable, "vga"}}, .args = {"a.bmp", "b.bmp"}}},
        {"--picture p.bmp --seed 18446744073709551615 -x",
         {.picture = "p.bmp", .settings = {{pc::kSeedVariable, "18446744073709551615"}}, .args = {"-x"}}},
    };
    for (const Case& c : cases) {
        RunField run;
        std::string error;
        ASSERT_TRUE(ParseRunField(c.field, &run, &error)) << c.field << ": " << error;
        // The three parts are compared one by one, so a failure says which differs and RunField
        // needs no equality operator of its own.
        EXPECT_EQ(run.picture, c.want.picture) << c.field;
        EXPECT_EQ(run.settings, c.want.settings) << c.field;
        EXPECT_EQ(run.args, c.want.args) << c.field;
    }
}

TEST(LauncherProgramsList, ABadRunFieldIsNamedWithItsLine) {
    struct Case {
        std::string field, fragment;
    };
    // --pictures must not pass as --picture with something after it: the whole name counts. The
    // first program argument closes the options, so --adapter after a.bmp is refused. An empty
    // field is an error because "-" is the way to write a run without arguments.
    for (const Case& c : {Case{"--keys Esc", "run field: unknown option --keys"},
                          Case{"--pictures a.bmp", "unknown option --pictures"},
                          Case{"--picture", "--picture needs a value"},
                          Case{"--seed=", "--seed needs a value"},
                          Case{"--seed x3", "--seed x3 is not a number"},
                          Case{"--seed 1 --seed 2", "--seed given twice"},
                          Case{"--picture a.bmp --picture b.bmp", "--picture given twice"},
                          Case{"a.bmp --adapter vga", "--adapter after the program's arguments"},
                          Case{"", "run field: empty"}}) {
        ProgramsList list;
        std::string error;
        EXPECT_FALSE(ParseProgramsList("# list\nviewbmp | palette | " + c.field + " | Esc | c\n", &list, &error))
            << c.field;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.field << ": " << error;
        // The number is 2 because the comment above the entry counts, and the place has to open
        // the message, which the search for the fragment alone would not show.
        EXPECT_TRUE(error.starts_with("programs.txt line 2: ")) << error;
    }
}

TEST(LauncherProgramsList, TheRunIsShownAsTheCommandLineThatMakesIt) {
    struct Case {
        std::string run, keys, seed, command;
    };
    // The seed handed in counts only when the line has none: "--seed 3" with seed 1 still shows
    // --seed 3, "-" with seed 1 shows --seed 1, and an empty seed adds no option. The adapter
    // comes before the seed even where the line has them the other way round. Words with blanks, $
    // or a quote are quoted, so the command can be pasted into a shell.
    for (const Case& c :
         {Case{"samples/a.bmp", "Esc", "", "./vgalab run --keys Esc viewbmp samples/a.bmp"},
          Case{"-", "x 1*2 Esc", "1", "./vgalab run --seed 1 --keys 'x 1*2 Esc' viewbmp"},
          Case{"--seed 3 --adapter vga", "x", "1", "./vgalab run --adapter vga --seed 3 --keys x viewbmp"},
          Case{"--picture samples/c.bmp", "Esc", "", "./vgalab run --picture samples/c.bmp --keys Esc viewbmp"},
          Case{"it's.bmp", "$", "", R"(./vgalab run --keys '$' viewbmp 'it'\''s.bmp')"}}) {
        ProgramsList list;
        std::string error;
        ASSERT_TRUE(ParseProgramsList("viewbmp | palette | " + c.run + " | " + c.keys + " | c\n", &list, &error))
            << error;
        EXPECT_EQ(RunCommandLine(list.lines[0], c.seed), c.command) << c.run;
    }
}

TEST(LauncherProgramsList, ABadLineIsNamedByItsNumber) {
    struct Case {
        std::string text, fragment;
    };
    for (const Case& c : {Case{"viewbmp | palette | samples/a.bmp | Esc\n", "line 1: not of the form"},
                          Case{"# list\nviewbmp | palette | a | Esc | ok\n../bin/sh | x | - | Esc | c\n",
                               "line 3: '../bin/sh' is not a program name"},
                          Case{"View | palette | - | Esc | c\n", "'View' is not a program name"},
                          Case{" | palette | - | Esc | c\n", "line 1: '' is not a program name"}}) {
        ProgramsList list;
        std::string error;
        EXPECT_FALSE(ParseProgramsList(c.text, &list, &error)) << c.text;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace launcher
