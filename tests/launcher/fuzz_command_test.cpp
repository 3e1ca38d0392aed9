// ./vgalab fuzz checks the names it is given before it has clang installed and
// the targets built: here in a tree of its own whose script only says it was called.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// A source tree with two declared targets and a script that notes each call in CALLS.
struct FuzzTree {
    Workbench workbench;
    fs::path calls;

    FuzzTree() {
        const fs::path root = vgalab_test::TempDir();
        workbench = {.source_dir = root / "src", .build_dir = root / "build"};
        calls = root / "calls";
        fs::create_directories(workbench.source_dir / "fuzz");
        fs::create_directories(workbench.build_dir);
        std::ofstream(workbench.source_dir / "fuzz" / "CMakeLists.txt")
            << "function(vgalab_fuzz_target name)\nendfunction()\n"
               "vgalab_fuzz_target(fixedlayout SOURCES fixedlayout.cpp\n  LINKS video)\n"
               "vgalab_fuzz_target(rle8 SOURCES rle8.cpp)\n";
        const fs::path script = workbench.Script();
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << calls.string() << "'\nexit 70\n";
        ::chmod(script.c_str(), 0755);
    }
    std::string Calls() const {
        std::ifstream in(calls);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct NamesCase {
    std::vector<std::string> names;
    bool build;
    std::string fragment;  // of the line on standard error
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << "fuzz" << (c.build ? "" : " --no-build");
    for (const std::string& name : c.names) *os << " " << name;
}

class FuzzNames : public testing::TestWithParam<NamesCase> {};

TEST_P(FuzzNames, AreCheckedBeforeAnythingIsInstalledOrBuilt) {
    const FuzzTree tree;
    FuzzRequest request;
    request.names = GetParam().names;
    request.build = GetParam().build;
    testing::internal::CaptureStderr();
    const int code = FuzzCommand(tree.workbench, request);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kUsageExitCode) << err;
    EXPECT_NE(err.find(GetParam().fragment), std::string::npos) << err;
    EXPECT_EQ(tree.Calls(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, FuzzNames,
    testing::Values(NamesCase{{"abc"}, true, "vgalab fuzz: abc is not a fuzz target (fixedlayout, rle8)\n"},
                    NamesCase{{"rle8", "nosuch"}, true, "nosuch is not a fuzz target (fixedlayout, rle8)"},
                    NamesCase{{"rle9"}, true, "rle9 is not a fuzz target; did you mean rle8? (fixedlayout, rle8)"},
                    NamesCase{{"function"}, false, "function is not a fuzz target"}),
    [](const testing::TestParamInfo<NamesCase>& tested) {
        std::string name = tested.param.build ? "Build" : "NoBuild";
        for (const std::string& target : tested.param.names) name += "_" + target;
        return name;
    });

TEST(LauncherFuzzCommand, GoodNamesGoOnToThePackagesAndTheBuild) {
    for (const std::vector<std::string>& names : {std::vector<std::string>{}, std::vector<std::string>{"rle8"}}) {
        const FuzzTree tree;
        FuzzRequest request;
        request.names = names;
        testing::internal::CaptureStderr();
        EXPECT_EQ(FuzzCommand(tree.workbench, request), 70);  // the script's own code
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(tree.Calls(), "_packages fuzz\n");
    }
}

}  // namespace
}  // namespace launcher
