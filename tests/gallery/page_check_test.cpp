// The demo page check's verdict on what Chromium printed, and its options.
#include "gallery/page_check.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/command_line.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace {

// A printed document with the checker's report of LINES.
std::string Printed(const std::string& lines) {
    // The report is the text of the pre element. The section in the markup before it is not one
    // the tests expect: what counts is the report's lines, not the page's own tags.
    return "<html><head></head><body><section id=\"00-a\"></section>\n<pre id=\"vgalab-page-check\">\n" + lines +
           "</pre></body></html>\n";
}

// Each pair is a program's name and the id its section should have; the id is empty for a program
// that did not run.
const std::vector<ExpectedSection> kTwo = {{"viewbmp", "00-viewbmp"}, {"thresh", "01-thresh"}};
// A report has one line per section, index link and picture, where 1 means the picture loaded and
// 0 that it did not. The closing "end" tells a whole report from one cut short.
const std::string kSound =
    "section 00-viewbmp\nsection 01-thresh\nlink 00-viewbmp\nlink 01-thresh\n"
    "picture 1 00-viewbmp.webp\npicture 1 00-viewbmp/final.png\npicture 1 01-thresh/000.png\nend\n";

struct Verdict {
    const char* name;
    std::string printed;
    std::vector<std::string> fragments;  // one per fault, in order; none: sound
};

// GoogleTest finds this by the argument's namespace and prints the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const Verdict& v, std::ostream* os) { *os << v.name; }

class PageVerdict : public testing::TestWithParam<Verdict> {};

TEST_P(PageVerdict, OneLinePerFault) {
    const std::vector<std::string> problems = PageProblems(GetParam().printed, kTwo);
    // The counts must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(problems.size(), GetParam().fragments.size()) << testing::PrintToString(problems);
    for (size_t i = 0; i < problems.size(); ++i) {
        EXPECT_NE(problems[i].find(GetParam().fragments[i]), std::string::npos) << problems[i];
    }
}

// In pictures_missing the report has "&amp;", as printed HTML does, and the fault has the plain
// "&"; b.webp fails twice but is named once. A missing section that the index links to makes two
// faults, one for the section and one for the link. Reports without link lines are not faulted for
// it.
INSTANTIATE_TEST_SUITE_P(
    DemoPage, PageVerdict,
    testing::Values(
        Verdict{"sound", Printed(kSound), {}},
        Verdict{"pictures_missing", Printed("section 00-viewbmp\nsection 01-thresh\npicture 1 a.png\n"
                        "picture 0 01-thresh/00&amp;1.png\npicture 0 b.webp\npicture 0 b.webp\nend\n"),
                {"a picture does not load: 01-thresh/00&1.png", "a picture does not load: b.webp"}},
        Verdict{"section_missing", Printed("section 00-viewbmp\nlink 00-viewbmp\nlink 01-thresh\npicture 1 a.png\nend\n"),
                {"no section for thresh (#01-thresh)", "the index links to #01-thresh"}},
        Verdict{"no_pictures", Printed("section 00-viewbmp\nsection 01-thresh\nend\n"), {"no pictures at all"}},
        Verdict{"cut_short", Printed("section 00-viewbmp\nsection 01-thresh\npicture 1 a.png\n"), {"cut short"}},
        // Chromium printed the page before the script reported: the page never finished loading.
        Verdict{"no_report", "<html><body><section id=\"00-viewbmp\"></section></body></html>", {"gave no report"}},
        Verdict{"nothing_printed", "", {"gave no report"}}),
    [](const testing::TestParamInfo<Verdict>& param) { return std::string(param.param.name); });

TEST(DemoPageVerdict, AProgramThatDidNotRunIsMissing) {
    // The empty id stands for a median that never ran: it still counts as a missing section,
    // reported by the program's name.
    const std::vector<std::string> problems = PageProblems(Printed("section 00-viewbmp\npicture 1 a.png\nend\n"),
                                                           {{"viewbmp", "00-viewbmp"}, {"median", ""}});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("no section for median"), std::string::npos) << problems[0];
}

TEST(DemoPageVerdict, TheCheckerIsThePageWithAScriptAfterIt) {
    const std::string page = "<!doctype html><html><body><img src=\"a.png\" loading=\"lazy\"></body></html>\n";
    std::string checker, error;
    ASSERT_TRUE(CheckerPage(vgalab_test::SourceDir(), page, &checker, &error)) << error;
    // rfind from position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(checker.rfind(page, 0), 0u);  // the page unchanged in front
    // The search begins where the page ends, so the tag found belongs to what was added.
    EXPECT_NE(checker.find("<script>", page.size()), std::string::npos);
    EXPECT_NE(checker.find(kPageCheckId), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(DemoPageVerdict, DemoTakesCheckAndAspectShotsRunTakesAspectShots) {
    const std::vector<std::string> programs = {"viewbmp"};
    const CommandLine demo = ParseCommandLine({"demo", "--check", "--aspect-shots"}, programs);
    // An exit code is set when the command line ends the launcher there, with text as its message;
    // without one the command goes on.
    ASSERT_FALSE(demo.exit_code.has_value()) << demo.text;
    EXPECT_TRUE(demo.demo.check);
    EXPECT_TRUE(demo.demo.aspect_shots);
    const CommandLine plain = ParseCommandLine({"demo"}, programs);
    EXPECT_FALSE(plain.demo.check);
    EXPECT_FALSE(plain.demo.aspect_shots);
    const CommandLine both = ParseCommandLine({"demo", "--check", "--window"}, programs);
    EXPECT_EQ(both.exit_code, kUsageExitCode);
    EXPECT_NE(both.text.find("--check and --window exclude each other"), std::string::npos) << both.text;
    // The option comes before the program's name and turns into a setting with the value "1"; what
    // follows the name goes to the program. Both are compared whole, so no other setting or
    // argument may slip in.
    const CommandLine run = ParseCommandLine({"run", "--aspect-shots", "viewbmp", "x.bmp"}, programs);
    ASSERT_FALSE(run.exit_code.has_value()) << run.text;
    EXPECT_EQ(run.run.settings, (std::map<std::string, std::string>{{pc::kAspectShotsVariable, "1"}}));
    EXPECT_EQ(run.run.args, std::vector<std::string>{"x.bmp"});
}

}  // namespace
}  // namespace launcher
