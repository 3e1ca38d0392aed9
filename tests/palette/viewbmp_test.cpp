// viewbmp through its executable: exit codes, the picture and the DAC a user sees.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

// Builds an image whose neighbouring values differ, so a shifted, flipped or colour-swapped
// picture fails the comparison. Palette components are held as red, green, blue.
FixedLayout Patterned() {
    FixedLayout image;
    for (int i = 0; i < 256; ++i) {
        image.palette[i][0] = static_cast<uint8_t>(i);
        image.palette[i][1] = static_cast<uint8_t>(255 - i);
        // The cast keeps the low byte, so blue wraps: entry 37 gives 259, stored as 3.
        image.palette[i][2] = static_cast<uint8_t>(i * 7);
    }
    // Replaces the loop's 0, 255, 0, in which red and blue are equal. With three distinct values,
    // exchanging red and blue would change the DAC triple from 0, 32, 63 to 63, 32, 0.
    image.palette[0][0] = 0;  // entry 0: blue 255, green 128, red 0
    image.palette[0][1] = 128;
    image.palette[0][2] = 255;
    // Sums wrap modulo 256: (0, 199) is 995, stored as 227, while (0, 0) is 0, so a picture shown
    // upside down differs at its first pixel.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.At(x, y) = static_cast<uint8_t>(x * 3 + y * 5);
    return image;
}

TEST(Viewbmp, ShowsThePixelsBottomRowFirstAndLoadsTheDac) {
    const FixedLayout image = Patterned();
    const std::string dir = TempDir();
    const std::vector<uint8_t> bytes = image.Bytes();
    const std::string path = WriteFile(dir, "pattern.bmp", bytes);
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.trace = true;
    const RunResult run = RunProgram("viewbmp", {path}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // An ASSERT, because the next line indexes the first shot.
    ASSERT_EQ(run.Shots().size(), 1u);  // one key read, and text mode at the end
    const pc::Picture shot = LoadShot(run.Shots()[0]);
    ASSERT_TRUE(shot.indexed);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    // File byte 1078 is (0, 199), 1397 is (319, 199), 65077 is (319, 0).
    EXPECT_EQ(shot.pixels[199 * 320 + 0], bytes[1078]);
    // Pixel (x, y) lies at file byte 1078 + (199 - y) * 320 + x, so the file's first row is the
    // screen's last.
    EXPECT_EQ(shot.pixels[199 * 320 + 319], bytes[1397]);
    EXPECT_EQ(shot.pixels[0 * 320 + 319], bytes[65077]);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(shot.pixels[y * 320 + x], image.pixels[y * 320 + x]) << x << "," << y;
    // Components reach the DAC divided by 4, and the PNG palette shows them widened to 8 bits.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const int dac = image.palette[i][c] / 4;
            // Repeating the top two bits at the bottom makes full scale stay full: 255 becomes 63
            // and then 252 | 3 = 255, while 128 becomes 32 and then 128 | 2 = 130.
            ASSERT_EQ(shot.palette[i][c], (dac << 2) | (dac >> 4)) << i;
        }
    const DacWrites dac = DacFromTrace(run.trace);
    ASSERT_EQ(dac.loads.size(), 1u);
    EXPECT_EQ(dac.loads[0].at(0), (std::array<uint8_t, 3>{0, 32, 63}));
    // The first and last trace lines fix the order: setting mode 13h comes before the rest of the
    // traced work, and the return to text mode 3 ends it.
    EXPECT_EQ(run.trace.front(), "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013");
    EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

TEST(Viewbmp, ComponentsBecomeSixBitDacValues) {
    FixedLayout image;
    // Values at the edges of the division by 4: 3 gives 0, where rounding would give 1; 4 gives 1;
    // 255 gives the 6-bit maximum, 63.
    image.palette[1][0] = 3;
    image.palette[1][1] = 4;
    image.palette[1][2] = 255;
    const std::string path = WriteFile(TempDir(), "c.bmp", image.Bytes());
    RunOptions options;
    options.keys = "x";
    options.trace = true;
    const RunResult run = RunProgram("viewbmp", {path}, options);
    ASSERT_EQ(run.exit_code, 0);
    // The at() calls throw when no load was traced, which fails the test instead of reading past
    // the end.
    EXPECT_EQ(DacFromTrace(run.trace).loads.at(0).at(1), (std::array<uint8_t, 3>{0, 1, 63}));
}

// What the run leaves to see: nothing, or the picture in its one shot.
enum class Screen { Untouched, Picture };

struct BadInputCase {
    // More than a label: MakeCaseFile picks the file by this text, the test compares it with
    // "ega", and the test's name is made from it. A misspelt label gets the ordinary sample file
    // without complaint.
    const char* what;
    std::vector<std::string> args;  // "@" stands for the case's file
    int exit_code;
    Screen screen;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInputCase.
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.what; }

class ViewbmpInput : public ::testing::TestWithParam<BadInputCase> {};

// Returns the path for a case's "@". Labels without a branch, such as "two arguments" and "ega",
// get an intact sample, so their exit code comes from the arguments or the adapter and not from
// the file.
std::string MakeCaseFile(const std::string& what, const std::string& dir) {
    const std::string w = what;
    if (w == "empty") return WriteFile(dir, "empty.bmp", {});
    if (w == "100 bytes") return WriteFile(dir, "short.bmp", std::vector<uint8_t>(100, 9));
    if (w == "one byte short") {
        std::vector<uint8_t> bytes = ReadFile(Sample("astronaut.bmp"));
        bytes.pop_back();
        return WriteFile(dir, "short.bmp", bytes);
    }
    if (w == "10 MB") return WriteFile(dir, "big.bmp", std::vector<uint8_t>(10 << 20, 0x41));
    if (w == "random bytes") {
        // A fixed seed repeats the same bytes on each run, so a failure can be reproduced.
        std::mt19937 gen(7);
        std::vector<uint8_t> bytes(70000);
        for (auto& b : bytes) b = static_cast<uint8_t>(gen());
        return WriteFile(dir, "random.bmp", bytes);
    }
    if (w == "read-only") {
        const std::string path = WriteFile(dir, "ro.bmp", ReadFile(Sample("camera.bmp")));
        ::chmod(path.c_str(), 0444);
        return path;
    }
    if (w == "directory") {
        std::filesystem::create_directories(dir + "/folder.bmp");
        return dir + "/folder.bmp";
    }
    // Nothing is created here; the next case lacks the parent folder as well.
    if (w == "missing") return dir + "/missing.bmp";
    if (w == "missing folder") return dir + "/nowhere/picture.bmp";
    return Sample("astronaut.bmp");
}

TEST_P(ViewbmpInput, EndsAsItShould) {
    const BadInputCase& c = GetParam();
    const std::string dir = TempDir();
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "@" ? MakeCaseFile(c.what, dir) : a);
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.trace = true;
    if (std::string(c.what) == "ega") options.adapter = "ega";
    const RunResult run = RunProgram("viewbmp", args, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
    EXPECT_EQ(run.Shots().size(), c.screen == Screen::Picture ? 1u : 0u) << c.what;
    // Code 3, the ega case, is exempt from the empty-trace check; codes 1 and 2 must end before
    // the display is touched.
    if (c.screen == Screen::Untouched && c.exit_code != 3) {
        EXPECT_TRUE(run.trace.empty()) << c.what << ": display touched";
    }
    // Holds for the failing cases too: their exit code is the signal, and standard error stays
    // empty.
    EXPECT_EQ(run.err, "") << c.what;
}

// Expected codes: 1 for a wrong argument count, 2 for a path that cannot be opened as a file, 3
// for the wrong adapter. Wrong length or content is no error: such files still end with 0 and a
// picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewbmpInput,
    ::testing::Values(BadInputCase{"no argument", {}, 1, Screen::Untouched},
                      BadInputCase{"two arguments", {"@", "@"}, 1, Screen::Untouched},
                      BadInputCase{"missing", {"@"}, 2, Screen::Untouched},
                      BadInputCase{"missing folder", {"@"}, 2, Screen::Untouched},
                      BadInputCase{"directory", {"@"}, 2, Screen::Untouched},
                      BadInputCase{"read-only", {"@"}, 0, Screen::Picture},
                      BadInputCase{"empty", {"@"}, 0, Screen::Picture},
                      BadInputCase{"100 bytes", {"@"}, 0, Screen::Picture},
                      BadInputCase{"one byte short", {"@"}, 0, Screen::Picture},
                      BadInputCase{"10 MB", {"@"}, 0, Screen::Picture},
                      BadInputCase{"random bytes", {"@"}, 0, Screen::Picture},
                      BadInputCase{"ega", {"@"}, 3, Screen::Untouched}),
    [](const ::testing::TestParamInfo<BadInputCase>& case_info) {
        std::string name = case_info.param.what;
        // GoogleTest takes only letters, digits and underscores in these names, so "read-only"
        // becomes "read_only". Labels must still differ after the replacement.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Viewbmp, FileTheUserMayNotReadIsAnOpenFailure) {
    const std::string dir = TempDir();
    const std::string path = WriteFile(dir, "secret.bmp", ReadFile(Sample("camera.bmp")));
    ::chmod(path.c_str(), 0000);
    RunOptions options;
    options.keys = "Esc";
    options.wrapper = AsOrdinaryUser();  // root reads everything
    const RunResult run = RunProgram("viewbmp", {path}, options);
    EXPECT_EQ(run.exit_code, 2) << run.err;
}

// An extended key is two reads, 0 and then its scan code (thresh and the
// filters show the second); viewbmp ends at the first.
TEST(Viewbmp, AnExtendedKeyEndsItAtTheFirstOfItsTwoReads) {
    RunOptions options;
    options.keys = "F1";
    options.shots = true;
    const RunResult run = RunProgram("viewbmp", {Sample("rocket.bmp")}, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Shots().size(), 1u);  // one key read, then text mode: the scan code stays unread
}

TEST(Viewbmp, CtrlBreakAndTheEndOfTheScriptGive255) {
    RunOptions options;
    options.keys = "Ctrl+Break";
    RunResult run = RunProgram("viewbmp", {Sample("rocket.bmp")}, options);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, "^C\n");
    // An empty script is still a script: it runs out at the first read. The next test leaves keys
    // unset, and input then comes from standard input.
    options.keys = "";
    options.shots = true;
    run = RunProgram("viewbmp", {Sample("rocket.bmp")}, options);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(run.err.find("no keys left"), std::string::npos);
    EXPECT_TRUE(run.HasFinal());  // the display is not restored after Ctrl-Break
}

TEST(Viewbmp, KeysFromStandardInputWithoutAScript) {
    RunOptions options;
    options.stdin_text = "q";
    EXPECT_EQ(RunProgram("viewbmp", {Sample("rocket.bmp")}, options).exit_code, 0);
    // Standard input that ends before a key gives the same 255 as an exhausted script.
    options.stdin_text = "";
    EXPECT_EQ(RunProgram("viewbmp", {Sample("rocket.bmp")}, options).exit_code, 255);
}

TEST(Viewbmp, BadPlatformSettingsGive64) {
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {pc::kAdapterVariable, "cga"}, {pc::kKeysVariable, "Esc Bogus"}, {pc::kSeedVariable, "-3"},
             {pc::kSeedVariable, " -1"}, {pc::kSeedVariable, "+7"}, {pc::kKeyDelayVariable, "+5"},
             {pc::kHeadlessVariable, "maybe"}, {pc::kKeysVariable, "x*0x"}}) {
        // Fresh options on each pass, so one bad setting at a time is in force and the message
        // must name that one.
        RunOptions options;
        options.env[name] = value;
        const RunResult run = RunProgram("viewbmp", {Sample("rocket.bmp")}, options);
        EXPECT_EQ(run.exit_code, 64) << name << "=" << value;
        EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    }
}

TEST(Viewbmp, LongPathsAndBlanksInNamesOpen) {
    std::string dir = TempDir();
    // The length ends the loop, not i. Each pass adds 35 characters as a new folder, which keeps
    // single names far below the file system's limit while the whole path grows.
    for (int i = 0; dir.size() < 300; ++i) dir += "/a folder with a rather long name " + std::to_string(i);
    std::filesystem::create_directories(dir);
    const std::string path = WriteFile(dir, "the picture.bmp", ReadFile(Sample("rocket.bmp")));
    // Guards the test's premise: with a shorter path the run could pass without trying a long one.
    ASSERT_GT(path.size(), 255u);
    RunOptions options;
    options.keys = "Esc";
    EXPECT_EQ(RunProgram("viewbmp", {path}, options).exit_code, 0);
}

}  // namespace
}  // namespace vgalab_test

namespace vgalab_test {
namespace {

TEST(Viewbmp, ReadErrorEndsWithTheRunTimeErrorReport) {
    // Reading this file at offset 0 fails on Linux (EIO): a DOS read fault.
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    // The file opens, so this is not exit code 2; the failure comes at the first read, since
    // address 0 is not mapped in the process.
    const RunResult run = RunProgram("viewbmp", {"/proc/self/mem"}, options);
    EXPECT_EQ(run.exit_code, 30);
    // "Runtime error 30 at SSSS:OOOO." with four hexadecimal digits on each side.
    const std::string head = "Runtime error 30 at ";
    // The 11 characters are 4 digits, a colon, 4 digits, a full stop and a newline. ASSERT,
    // because the indexing below relies on this length.
    ASSERT_EQ(run.err.size(), head.size() + 11) << run.err;
    EXPECT_EQ(run.err.substr(0, head.size()), head);
    const std::string address = run.err.substr(head.size());
    // Index 4 is skipped as the colon. isxdigit also accepts a to f, so the islower test is what
    // demands capitals.
    for (size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(isxdigit(address[i]) && !islower(address[i])) << run.err;
    EXPECT_EQ(address.substr(4, 1), ":");
    EXPECT_EQ(address.substr(9), ".\n");
    EXPECT_TRUE(run.HasFinal());  // the display is left as it was: mode 13h
}

}  // namespace
}  // namespace vgalab_test
