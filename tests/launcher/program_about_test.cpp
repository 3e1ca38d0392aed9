// What a program shows and its keys, read from its header comment once for
// the programs table and the demo page alike.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/program_about.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"
#include "platform/keys.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

// Checks the words and keys taken from programs' header comments, first on small sources made up
// here and then on the real tree. The two parameterised suites feed those sources through
// ProgramAbout and through ReadKeysLine, whose result CapKeys and KeysText turn into two forms.
// The other tests start from programs.txt: one looks for thresh's sentence in docs/programs.md,
// and the last gathers the keys a program's code compares and holds them against its keys line.
// Editing a program's header or its key handling can therefore fail a test here with the launcher
// unchanged.
struct AboutCase {
    const char* name;
    std::string source, about;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same one as AboutCase.
void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.name; }

class ProgramAboutRead : public testing::TestWithParam<AboutCase> {};

TEST_P(ProgramAboutRead, IsTheHeaderCommentAsOneSentence) {
    // Every source is read as that of thresh, so only a leading "thresh:" is dropped: "median:
    // shows" keeps its first word and just gains a capital.
    EXPECT_EQ(ProgramAbout(GetParam().source, "thresh"), GetParam().about);
}

// The case names become part of the test names, so each must be unique in its list and hold only
// letters, digits or underscores. In TwoLines the two blanks before the 2 shrink to one, and the
// #include line ends the header, which keeps "not this" out.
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
        AboutCase{"UpToTheKeysLine", "// thresh: shows\n// it.\n// keys: 1 Esc\n", "Shows it."},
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
    // A fixed phrase comes first, so that an empty or cut sentence is caught here and not only by
    // the comparison with the table.
    EXPECT_NE(about.find("1 lowers it, 2 raises it, 3 sets it midway"), std::string::npos) << about;
    const std::string table = FileText(vgalab_test::SourceDir() + "/docs/programs.md");
    // The row is matched to the character, bars and blanks included, so a change to thresh's
    // comment needs the same change in docs/programs.md.
    EXPECT_NE(table.find("| `thresh` (`palette/`) | " + about + " |"), std::string::npos);
}

using Names = std::vector<std::string>;

// One keys line gives two results that differ in order: for "1 Esc 2" the caps are 1, 2, Esc with
// Esc moved last, while the text stays "1 Esc 2".
struct KeysCase {
    const char* name;
    std::string source;
    Names caps;
    std::string text;
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class ProgramKeysRead : public testing::TestWithParam<KeysCase> {};

TEST_P(ProgramKeysRead, GiveTheCapsAndTheTablesWords) {
    const ProgramKeys keys = ReadKeysLine(GetParam().source);
    EXPECT_EQ(CapKeys(keys), GetParam().caps);
    EXPECT_EQ(KeysText(keys), GetParam().text);
}

// In NamedAndAny the line already names Space, so "any" adds only Esc to the caps, and the text
// moves "any other key" to the end although "any" stood in the middle. A keys line after the first
// line that is not a comment does not count.
INSTANTIATE_TEST_SUITE_P(
    LauncherProgramAbout, ProgramKeysRead,
    testing::Values(KeysCase{"NamedEscLast", "// thresh: shows\n// keys: 1 Esc 2\n", {"1", "2", "Esc"}, "1 Esc 2"},
                    KeysCase{"AnyIsSpaceAndEsc", "// keys: any\n", {"Space", "Esc"}, "any key"},
                    KeysCase{"NamedAndAny", "// keys: 3 any Space\n", {"3", "Space", "Esc"}, "3 Space, any other key"},
                    KeysCase{"EachOnce", "// keys: 1 1 Esc\r\n", {"1", "Esc"}, "1 Esc"},
                    KeysCase{"NotInTheHeader", "// thresh\n#include \"x.h\"\n// keys: 1\n", {}, ""},
                    KeysCase{"None", "// thresh: shows\n", {}, ""}),
    [](const testing::TestParamInfo<KeysCase>& test) { return std::string(test.param.name); });

// The shared units that read a program's keys for it, by the call that hands them over.
struct KeyReader {
    // Searched for as plain text with its opening parenthesis, so a mention in a comment counts as
    // a call too.
    const char* call;
    const char* source;
};
constexpr KeyReader kKeyReaders[] = {{"ChangeRadius(", "filters/passes.cpp"}, {"DrawRandomLines(", "lines/figure.cpp"}};

// What a program's sources compare its keys with: the characters of its case
// labels, and Esc for a comparison with 27.
Names KeysCompared(const std::string& sources) {
    Names keys;
    // Takes exactly one character between the quotes: case '1': gives 1, while an escape such as
    // case '\r': and a label written as a number are passed over. The pattern is static so that it
    // is built once for all programs.
    static const std::regex kCase(R"(case '(.)':)");
    for (auto it = std::sregex_iterator(sources.begin(), sources.end(), kCase); it != std::sregex_iterator(); ++it) {
        keys.push_back((*it)[1]);
    }
    // Matches both == and !=, and the word boundary keeps a number such as 270 from counting as
    // 27. However many comparisons there are, Esc is added once.
    static const std::regex kEscape(R"([!=]= (27|kEsc)\b)");
    if (std::regex_search(sources, kEscape)) keys.push_back("Esc");
    return keys;
}

// Each program's keys line names keys the key scripts know, every key its
// code tells apart, and, without "any", no key its code does not.
TEST(LauncherProgramAbout, EachProgramsKeysLineNamesTheKeysItsCodeReads) {
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ReadProgramsList(vgalab_test::SourceDir() + "/programs.txt", &list, &error)) << error;
    for (const std::string& name : list.Names()) {
        // Find cannot give null here, since the name comes from the same list.
        const ProgramLine& line = *list.Find(name);
        const ProgramKeys keys = ReadProgramKeys(vgalab_test::SourceDir(), line);
        EXPECT_TRUE(keys.any || !keys.named.empty()) << name << " has no keys line";
        for (const std::string& key : keys.named) {
            // A fresh vector for each key, so a size of 1 means that this name alone stands for
            // one event.
            std::vector<pc::KeyEvent> events;
            EXPECT_TRUE(pc::ParseKeyScript(key, &events, &error) && events.size() == 1) << name << ": " << key;
        }
        std::string sources = FileText(vgalab_test::SourceDir() + "/" + line.folder + "/" + name + ".cpp");
        for (const KeyReader& reader : kKeyReaders) {
            // sources grows inside the loop, so a call that appears only in an added unit also
            // brings in a reader listed after it, but not one listed before.
            if (sources.find(reader.call) != std::string::npos) {
                sources += FileText(vgalab_test::SourceDir() + "/" + reader.source);
            }
        }
        const Names compared = KeysCompared(sources);
        for (const std::string& key : compared) {
            // This direction holds even for a line with "any": a key the code tells apart has to
            // be named.
            EXPECT_NE(std::find(keys.named.begin(), keys.named.end(), key), keys.named.end())
                << name << " reads " << key << ", its keys line does not name it";
        }
        // "any" covers keys the code need not tell apart, so the reverse check would wrongly fail
        // such a line.
        if (keys.any) continue;
        for (const std::string& key : keys.named) {
            EXPECT_NE(std::find(compared.begin(), compared.end(), key), compared.end())
                << name << "'s keys line names " << key << ", which its code does not tell apart";
        }
    }
}

}  // namespace
}  // namespace launcher
