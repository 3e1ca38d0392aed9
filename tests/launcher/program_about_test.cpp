// What a program shows and its keys, read from its header comment once for
// the programs table and the demo page alike.
#include <string>

#include <gtest/gtest.h>

#include "launcher/program_about.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

struct AboutCase {
    const char* name;
    std::string source, about;
};

void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.name; }

class ProgramAboutRead : public testing::TestWithParam<AboutCase> {};

TEST_P(ProgramAboutRead, IsTheHeaderCommentAsOneSentence) {
    EXPECT_EQ(ProgramAbout(GetParam().source, "thresh"), GetParam().about);
}

INSTANTIATE_TEST_SUITE_P(
    LauncherProgramAbout, ProgramAboutRead,
    testing::Values(
        AboutCase{"TwoLines",
                  "// thresh: shows a picture; 1 lowers\n// it,  2 raises it.\n#include \"x.h\"\n// not this\n",
                  "Shows a picture; 1 lowers it, 2 raises it."},
        AboutCase{"NoSpaceAfterTheMarks", "//thresh: shows\r\n//it\r\nint main() {}\n", "Shows it"},
        AboutCase{"AnotherProgramsNameStays", "// median: shows\n", "Median: shows"},
        AboutCase{"NoComment", "#include \"x.h\"\n// thresh: later\n", ""},
        AboutCase{"NameAlone", "// thresh:\n", ""},
        AboutCase{"Empty", "", ""},
        AboutCase{"AtMostTwelveLines", "// a\n// b\n// c\n// d\n// e\n// f\n// g\n// h\n// i\n// j\n// k\n// l\n// m\n",
                  "A b c d e f g h i j k l"}),
    [](const testing::TestParamInfo<AboutCase>& test) { return std::string(test.param.name); });

// The page's words for thresh are the table's: one reading of the same comment.
TEST(LauncherProgramAbout, ThePageAndTheProgramsTableSayTheSame) {
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ReadProgramsList(vgalab_test::SourceDir() + "/programs.txt", &list, &error)) << error;
    const ProgramLine* thresh = list.Find("thresh");
    ASSERT_NE(thresh, nullptr);
    const std::string about = ReadProgramAbout(vgalab_test::SourceDir(), *thresh);
    EXPECT_NE(about.find("1 lowers it, 2 raises it, 3 sets it midway"), std::string::npos) << about;
    const std::string table = FileText(vgalab_test::SourceDir() + "/docs/programs.md");
    EXPECT_NE(table.find("| `thresh` (`palette/`) | " + about + " |"), std::string::npos);
}

}  // namespace
}  // namespace launcher
