// ./vgalab import: the launcher's side of the importer, its command line and
// the run it hands over to.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/command_line.h"
#include "tests/import/tools.h"

namespace vgalab_test {
namespace {

// The launcher splits off its own --no-build and leaves the rest to the importer, in order and
// unread.
TEST(ImportLauncher, PassesTheArgumentsOnUnchanged) {
    using launcher::Command;
    using launcher::ParseCommandLine;
    const std::vector<std::string> programs{"viewbmp"};
    const auto line = ParseCommandLine({"import", "--form", "rle8", "--size", "240x160", "a.png", "b.bmp"}, programs);
    ASSERT_FALSE(line.exit_code.has_value()) << line.text;
    EXPECT_EQ(line.command, Command::kImport);
    EXPECT_TRUE(line.import_build);
    EXPECT_EQ(line.import_args, (std::vector<std::string>{"--form", "rle8", "--size", "240x160", "a.png", "b.bmp"}));
    // Here --no-build is the launcher's: it clears import_build and is gone from the arguments
    // passed on.
    const auto unbuilt = ParseCommandLine({"import", "--no-build", "a.png", "b.bmp"}, programs);
    EXPECT_FALSE(unbuilt.import_build);
    EXPECT_EQ(unbuilt.import_args, (std::vector<std::string>{"a.png", "b.bmp"}));
    // Both ways to ask for help become the importer's own --help, so the importer, not the
    // launcher, writes the text.
    for (const std::vector<std::string>& help : {std::vector<std::string>{"help", "import"},
                                                 std::vector<std::string>{"import", "--help"}}) {
        const auto asked = ParseCommandLine(help, programs);
        EXPECT_EQ(asked.command, Command::kImport);
        EXPECT_EQ(asked.import_args, std::vector<std::string>{"--help"});
    }
}

// One run that succeeds and one that fails, both through the real launcher and the real importer.
TEST(ImportLauncher, RunsTheImporterAndPassesItsExitCodeOn) {
    const std::string dir = TempDir();
    // Makes a real PNG from a sample, so the import starts from another format than it writes.
    Pillow("convert", Sample("coffee-240x160-24bit.bmp"), dir + "/coffee.png");
    const RunResult made = RunProgram("vgalab-launcher", {"import", "--no-build", "--form", "rle8", "--size",
                                                          "240x160", dir + "/coffee.png", dir + "/ice2.bmp"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // Pillow reads the result, a decoder independent of the importer; 240 is the width from --size
    // 240x160.
    EXPECT_EQ(PillowDecode(dir + "/ice2.bmp").width, 240);
    const RunResult missing = RunProgram("vgalab-launcher", {"import", "--no-build", dir + "/none.png", dir + "/x.bmp"});
    // The importer's code for a file it cannot open comes through the launcher unchanged.
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("none.png: cannot open"), std::string::npos) << missing.err;
}

// Through the launcher the importer goes by ./vgalab import: its usage line
// and the hint of a bad command line say what the user typed.
TEST(ImportLauncher, HelpAndHintsNameTheCommandTyped) {
    const RunResult help = RunProgram("vgalab-launcher", {"import", "--no-build", "--help"});
    ASSERT_EQ(help.exit_code, 0) << help.err;
    EXPECT_NE(help.out.find("./vgalab import [OPTIONS] IN OUT"), std::string::npos) << help.out;
    // The importer's own name must not show through when it was started by the launcher.
    EXPECT_EQ(help.out.find("vgalab-import"), std::string::npos) << help.out;
    // Each flag of its own, no CLI11 notation.
    EXPECT_EQ(help.out.find('{'), std::string::npos) << help.out;
    // CLI11 joins the names of one flag by commas and puts flag values in braces, which is what
    // these two checks look for.
    EXPECT_EQ(help.out.find("--dither,"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--no-dither"), std::string::npos) << help.out;
    // The same bad line goes through the launcher and straight to the importer: the code is 64
    // both times, and only the command in the hint differs.
    const RunResult launched = RunProgram("vgalab-launcher", {"import", "--no-build", "--colours", "1", "a.png", "b.bmp"});
    EXPECT_EQ(launched.exit_code, 64);
    EXPECT_NE(launched.err.find("(./vgalab import --help shows the options)"), std::string::npos) << launched.err;
    const RunResult direct = Import({"--colours", "1", "a.png", "b.bmp"});
    EXPECT_EQ(direct.exit_code, 64);
    EXPECT_NE(direct.err.find("(vgalab-import --help shows the options)"), std::string::npos) << direct.err;
    EXPECT_NE(Import({"--help"}).out.find("Usage: vgalab-import [OPTIONS] IN OUT"), std::string::npos);
}

}  // namespace
}  // namespace vgalab_test
