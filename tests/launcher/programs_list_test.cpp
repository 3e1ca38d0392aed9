// programs.txt as the launcher reads it.
#include <string>

#include <gtest/gtest.h>

#include "launcher/programs_list.h"

namespace launcher {
namespace {

TEST(LauncherProgramsList, ReadsTheFiveFieldsSkippingCommentsAndBlankLines) {
    const std::string text =
        "# name | folder | sample | keys | what the run shows\n"
        "\n"
        "viewbmp | palette | samples/a.bmp | Esc | The picture.\n"
        "  median|filters|samples/b.bmp|Space x 2 Esc|Noise \"gone\" | mostly\r\n"
        "viewbmp | palette | samples/c.bmp | Esc | Another.\n"
        "clock | demos | - | Esc | No picture";
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList(text, &list, &error)) << error;
    ASSERT_EQ(list.lines.size(), 4u);
    EXPECT_EQ(list.lines[1].name, "median");
    EXPECT_EQ(list.lines[1].folder, "filters");
    EXPECT_EQ(list.lines[1].sample, "samples/b.bmp");
    EXPECT_EQ(list.lines[1].keys, "Space x 2 Esc");
    EXPECT_EQ(list.lines[1].caption, "Noise \"gone\" | mostly");  // the caption takes the rest of the line
    EXPECT_EQ(list.lines[1].line_number, 4);
    EXPECT_EQ(list.lines[3].caption, "No picture");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"viewbmp", "median", "clock"}));
    ASSERT_NE(list.Find("viewbmp"), nullptr);
    EXPECT_EQ(list.Find("viewbmp")->sample, "samples/a.bmp");  // the first line of a program
    EXPECT_EQ(list.Find("vgalab_tests"), nullptr);
}

TEST(LauncherProgramsList, TheUsageFollowsTheSampleColumn) {
    EXPECT_EQ(ProgramUsage({.name = "viewbmp", .folder = "palette", .sample = "samples/a.bmp", .keys = "Esc",
                            .caption = "c", .line_number = 1}),
              "viewbmp PICTURE");
    EXPECT_EQ(ProgramUsage({.name = "clock", .folder = "demos", .sample = "-", .keys = "Esc", .caption = "c",
                            .line_number = 1}),
              "clock");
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
