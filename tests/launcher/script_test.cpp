// The vgalab script's own lines, on a tree of its own: what a user reads when
// the build cannot go on.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "launcher/exit_codes.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// CMake names the place on one line and says what is wrong on the next, the
// line a person needs (a forgotten programs.txt line, a unit not linked).
TEST(LauncherScript, AConfigureErrorIsSaidByCMakesMessage) {
    const std::string tree = TempDir();
    fs::copy_file(SourceDir() + "/vgalab", tree + "/vgalab");
    const std::string cmake =
        "cmake_minimum_required(VERSION 3.20)\n"
        "project(scratch NONE)\n"
        "message(FATAL_ERROR \"demos/CMakeLists.txt: programs.txt has no program checker in demos/\")\n";
    WriteFile(tree, "CMakeLists.txt", std::vector<uint8_t>(cmake.begin(), cmake.end()));
    RunOptions options;
    options.working_dir = tree;
    options.env[pc::kBuildDirVariable] = tree + "/build";
    options.env[pc::kJobsVariable] = "1";
    options.env["CI"] = "false";
    // The script in place of the launcher: sh drops the launcher's path.
    options.wrapper = {"/bin/sh", "-c", "exec ./vgalab _build", "sh"};
    const RunResult run = RunProgram("vgalab-launcher", {}, options);
    EXPECT_EQ(run.exit_code, launcher::kBuildFailedExitCode) << run.err;
    EXPECT_NE(run.err.find("vgalab: configuring " + tree + "/build failed: demos/CMakeLists.txt: programs.txt has no "
                           "program checker in demos/ (log: " + tree + "/build.log)"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace vgalab_test
