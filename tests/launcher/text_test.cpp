// The launcher's small text helpers.
#include "launcher/text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace launcher {
namespace {

// Tests shell quoting, file reading, joining and the digit check. Each quoted word is compared
// with the expected one and then given to a real shell, whose output must be the original text.
// The file tests write bytes that a careless text read would change or cut short. ReadFileText
// reports failure through its result, while FileText returns only text, so there a missing file
// looks like an empty one.
struct WordCase {
    const char* name;
    std::string text, word;
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class ShellWordOf : public testing::TestWithParam<WordCase> {};

TEST_P(ShellWordOf, IsTheTextAsOneWord) {
    EXPECT_EQ(ShellWord(GetParam().text), GetParam().word);
    // What a shell makes of the word is the text again.
    const std::string echoed = vgalab_test::TempDir() + "/echoed";
    // printf %s adds no newline and leaves backslashes in its argument alone, so the file holds
    // just what the shell made of the word. The output path is quoted too, as a folder name may
    // hold blanks.
    const std::string command = "printf %s " + GetParam().word + " > " + ShellWord(echoed);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(vgalab_test::ReadText(echoed), GetParam().text);
}

// A single quote cannot stand inside single quotes, so it's closes them, adds \' and opens them
// again. A leading tilde is quoted because the shell would expand it.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ShellWordOf,
    testing::Values(WordCase{"Empty", "", "''"}, WordCase{"SafeAsItIs", "samples/x-1.bmp", "samples/x-1.bmp"},
                    WordCase{"EverySafeSign", "a_b-c+d=e.f,g/h:i@j%k", "a_b-c+d=e.f,g/h:i@j%k"},
                    WordCase{"Blank", "x 1*2 Esc", "'x 1*2 Esc'"}, WordCase{"Dollar", "$HOME", "'$HOME'"},
                    WordCase{"Quote", "it's.bmp", R"('it'\''s.bmp')"}, WordCase{"Tilde", "~/a", "'~/a'"},
                    WordCase{"Newline", "a\nb", "'a\nb'"}),
    [](const testing::TestParamInfo<WordCase>& tested) { return std::string(tested.param.name); });

TEST(LauncherText, AFileIsReadWholeBytesAsTheyAre) {
    const std::filesystem::path dir = vgalab_test::TempDir();
    // The length is given because the text holds a zero byte, where a plain C string would end: 5
    // + 3 + 1 + 5 + 1 + 1 = 16.
    const std::string bytes("one\r\ntwo\0three\n\xff", 16);
    std::ofstream(dir / "file", std::ios::binary) << bytes;
    // Starting from "old" shows that a read replaces the text and that a failed one, further down,
    // leaves it.
    std::string text = "old";
    EXPECT_TRUE(ReadFileText(dir / "file", &text));
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(FileText(dir / "file"), bytes);
    std::ofstream(dir / "empty");
    EXPECT_TRUE(ReadFileText(dir / "empty", &text));
    EXPECT_EQ(text, "");
    text = "old";
    EXPECT_FALSE(ReadFileText(dir / "missing", &text));
    EXPECT_EQ(text, "old");
    EXPECT_EQ(FileText(dir / "missing"), "");
}

// programs.txt made a folder says it cannot be read, not that the list is empty.
TEST(LauncherText, AFolderCannotBeReadAndALongFileComesWhole) {
    const std::filesystem::path dir = vgalab_test::TempDir();
    std::string text = "old";
    // On Linux a folder can be opened for reading and fails only at the read, so a check of the
    // opening alone would not do.
    EXPECT_FALSE(ReadFileText(dir, &text));
    std::string bytes(100000, 'x');
    // As 7 is odd, each run of 256 bytes holds every byte value once, zero and line ends included.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::ofstream(dir / "long", std::ios::binary) << bytes;
    EXPECT_TRUE(ReadFileText(dir / "long", &text));
    EXPECT_EQ(text, bytes);
}

TEST(LauncherText, ListsAreJoinedForMessages) {
    EXPECT_EQ(JoinNames({}), "");
    EXPECT_EQ(JoinNames({"viewbmp"}), "viewbmp");
    EXPECT_EQ(JoinNames({"viewbmp", "median", "clock"}), "viewbmp, median, clock");
    EXPECT_EQ(JoinWords({"samples/a.bmp", "x"}), "samples/a.bmp x");
}

TEST(LauncherText, AllDigitsIsOneDigitOrMoreAndNothingElse) {
    for (const char* digits : {"0", "7", "0123456789", "00"}) EXPECT_TRUE(AllDigits(digits)) << digits;
    // The last entry's bytes lie above 127 and are negative where char is signed; they must not
    // count as digits.
    for (const char* other : {"", " 1", "1 ", "-1", "+1", "1.5", "x", "1e3", "\xd9\xa1"}) {
        EXPECT_FALSE(AllDigits(other)) << other;
    }
}

}  // namespace
}  // namespace launcher
