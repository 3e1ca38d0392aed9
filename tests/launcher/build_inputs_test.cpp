// Which source files make the launcher rebuild a target: those of the folders
// the build lists for it, as the folders' CMake files declare them; and that
// a run, and the launcher itself, are built again first when one is newer.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/workbench.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/programs_list.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// The inputs as paths from the source folder, sorted.
std::vector<std::string> Relative(const launcher::Workbench& workbench, const std::vector<fs::path>& inputs) {
    // The prefix is taken off by comparing the paths as text, without looking at the disk, so it
    // works for inputs that lie under the same source_dir the workbench was given.
    std::vector<std::string> names;
    for (const fs::path& input : inputs) names.push_back(input.lexically_relative(workbench.source_dir).string());
    // The order in which the folders are walked is not under test; sorted names can be compared
    // with a literal list. Capitals sort before small letters, so "CMakeLists.txt" comes ahead of
    // "cmake/units.cmake".
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the missing folders above the file, then replaces its contents. The stream is a temporary
// that closes at the end of its statement, so the text and the modification time are in place
// before a caller reads or changes that time.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The build as it is configured: the walk over what each target links.
launcher::Workbench ThisBuild() {
    // The programs are built one folder below the build folder, hence the parent of BinDir().
    return {.source_dir = SourceDir(), .build_dir = fs::path(BinDir()).parent_path()};
}

// Compares whole relative paths, so "decode.cpp" would not match "import/decode.cpp". The list
// need not be sorted.
bool Has(const std::vector<std::string>& inputs, const std::string& name) {
    return std::find(inputs.begin(), inputs.end(), name) != inputs.end();
}

TEST(BuildInputs, TheListedFoldersSourcesHeadersAndCMakeFilesOnly) {
    const fs::path dir = TempDir();
    const launcher::Workbench workbench{.source_dir = dir / "tree", .build_dir = dir / "build"};
    // Three of these must stay out of viewbmp's inputs although their folders are listed or lie
    // below a listed one: README.md and palette/notes.txt for their kind, palette/old/frame.cpp
    // because a listed folder does not bring in its subfolders.
    for (const char* file : {"CMakeLists.txt", "programs.txt", "README.md", "palette/viewbmp.cpp", "palette/image_frame.h",
                             "palette/CMakeLists.txt", "palette/notes.txt", "palette/old/frame.cpp",
                             "import/decode.cpp", "cmake/units.cmake"}) {
        Write(workbench.source_dir / file, "");
    }
    // One line for each target: its name, then its folders relative to the source folder. The "."
    // is the source folder itself, which brings in CMakeLists.txt and programs.txt. The folder
    // "missing" is deliberately never made.
    Write(workbench.build_dir / launcher::kBuildInputsList,
          "viewbmp . cmake palette\nvgalab-import . import palette\nvgalab_tests . missing\n");
    const auto viewbmp = launcher::BuildInputs(workbench, "viewbmp");
    ASSERT_TRUE(viewbmp.has_value());
    // An exact comparison, so a file too many fails as surely as one too few. import/decode.cpp is
    // absent because viewbmp's line does not name its folder.
    EXPECT_EQ(Relative(workbench, *viewbmp),
              (std::vector<std::string>{"CMakeLists.txt", "cmake/units.cmake", "palette/CMakeLists.txt",
                                        "palette/image_frame.h", "palette/viewbmp.cpp", "programs.txt"}));
    const auto importer = launcher::BuildInputs(workbench, "vgalab-import");
    ASSERT_TRUE(importer.has_value());
    EXPECT_TRUE(Has(Relative(workbench, *importer), "import/decode.cpp"));
    EXPECT_TRUE(Has(Relative(workbench, *importer), "palette/image_frame.h"));
    const auto tests = launcher::BuildInputs(workbench, "vgalab_tests");  // a folder that is gone has none
    ASSERT_TRUE(tests.has_value());
    EXPECT_EQ(Relative(workbench, *tests), (std::vector<std::string>{"CMakeLists.txt", "programs.txt"}));
    // "view" is the beginning of a listed name but no target itself: names match whole, and an
    // unlisted target gives no value instead of an empty list.
    EXPECT_FALSE(launcher::BuildInputs(workbench, "view").has_value());
}

// The steps build on one another: each adds one file or moves one time, so a changed answer is due
// to the step just before it. Reordering them would change what each expectation proves.
TEST(BuildInputs, AnUnlistedTargetOrAnUnconfiguredBuildIsNeverCurrent) {
    const fs::path dir = TempDir();
    const launcher::Workbench workbench{.source_dir = dir / "tree", .build_dir = dir / "build"};
    Write(workbench.source_dir / "palette/viewbmp.cpp", "");
    Write(workbench.source_dir / "import/decode.cpp", "");
    const fs::path program = workbench.BinDir() / "viewbmp";
    // This file's modification time is the reference that the sources' times are set against
    // below.
    Write(program, "");
    // The sources a second older than the program.
    for (const char* file : {"palette/viewbmp.cpp", "import/decode.cpp"}) {
        // Setting the times explicitly avoids sleeping, and a whole second's distance does not
        // depend on how finely the file system records times.
        fs::last_write_time(workbench.source_dir / file, fs::last_write_time(program) - std::chrono::seconds(1));
    }
    EXPECT_FALSE(launcher::IsCurrent(workbench, "viewbmp", {program}));  // not configured
    // The cache file is empty: here its being there is enough for the build to count as
    // configured, which leaves the missing list as the reason for the next answer.
    Write(workbench.build_dir / "CMakeCache.txt", "");
    EXPECT_FALSE(launcher::IsCurrent(workbench, "viewbmp", {program}));  // no list
    Write(workbench.build_dir / launcher::kBuildInputsList, "viewbmp . palette\n");
    EXPECT_TRUE(launcher::IsCurrent(workbench, "viewbmp", {program}));
    // The same program file is passed, and it is newer than both sources, so the refusal comes
    // from "median" having no line in the list.
    EXPECT_FALSE(launcher::IsCurrent(workbench, "median", {program}));
    // A newer source of another folder leaves it current; one of its own does not.
    fs::last_write_time(workbench.source_dir / "import/decode.cpp", fs::last_write_time(program) + std::chrono::seconds(1));
    EXPECT_TRUE(launcher::IsCurrent(workbench, "viewbmp", {program}));
    fs::last_write_time(workbench.source_dir / "palette/viewbmp.cpp", fs::last_write_time(program) + std::chrono::seconds(1));
    EXPECT_FALSE(launcher::IsCurrent(workbench, "viewbmp", {program}));
}

// The list this build wrote follows the units each target links.
TEST(BuildInputs, AProgramsInputsAreItsFolderItsUnitsAndThePlatform) {
    // Reads the list in the real build folder, so a change to what fileview links can require a
    // change to the names below.
    const launcher::Workbench workbench = ThisBuild();
    const auto fileview = launcher::BuildInputs(workbench, "fileview");
    ASSERT_TRUE(fileview.has_value());
    const std::vector<std::string> inputs = Relative(workbench, *fileview);
    for (const char* input : {"CMakeLists.txt", "programs.txt", "cmake/units.cmake", "viewers/fileview.cpp",
                              "viewers/CMakeLists.txt", "viewers/view_frame.h", "bmp/bmp.h", "video/video.cpp",
                              "palette/fixed_layout.h", "platform/pc.h", "frontend/main.cpp"}) {
        EXPECT_TRUE(Has(inputs, input)) << input;
    }
    // Folders that fileview does not link. Were one of them listed for it, an edit there would
    // rebuild fileview for nothing.
    for (const char* input : {"filters/grey.cpp", "lines/line.h", "demos/mode13.cpp", "import/decode.cpp",
                              "launcher/workbench.cpp", "tests/support/run.cpp", "fuzz/harness.h", "bench/CMakeLists.txt"}) {
        EXPECT_FALSE(Has(inputs, input)) << input;
    }
}

TEST(BuildInputs, ImportSourcesMakeOnlyTheImporterStale) {
    const launcher::Workbench workbench = ThisBuild();
    const auto importer = launcher::BuildInputs(workbench, "vgalab-import");
    const auto programs = launcher::BuildInputs(workbench, "programs");
    // Must be an ASSERT: both values are dereferenced below, which is undefined for an empty
    // optional.
    ASSERT_TRUE(importer.has_value() && programs.has_value());
    EXPECT_TRUE(Has(Relative(workbench, *importer), "import/decode.cpp"));
    EXPECT_TRUE(Has(Relative(workbench, *importer), "palette/fixed_layout.h"));  // the sizes it writes
    EXPECT_FALSE(Has(Relative(workbench, *importer), "filters/grey.cpp"));
    EXPECT_FALSE(Has(Relative(workbench, *programs), "import/decode.cpp"));
    EXPECT_TRUE(Has(Relative(workbench, *programs), "demos/bankpix.cpp"));
    EXPECT_FALSE(Has(Relative(workbench, *programs), "launcher/main.cpp"));
    // The variable has the namespace's name. Before "::" variables are ignored in the lookup, so
    // the initialiser still finds the namespace.
    const auto launcher = launcher::BuildInputs(workbench, "vgalab-launcher");
    ASSERT_TRUE(launcher.has_value());
    EXPECT_TRUE(Has(Relative(workbench, *launcher), "launcher/main.cpp"));
    EXPECT_FALSE(Has(Relative(workbench, *launcher), "palette/viewbmp.cpp"));
}

class ARun : public testing::TestWithParam<bool> {};

// The script and the program are shell scripts that note how they were called.
TEST_P(ARun, BuildsItsProgramFirstOnlyWhenASourceIsNewer) {
    // True when the source is to be a second newer than the program, false when a second older.
    const bool edited = GetParam();
    const fs::path dir = TempDir();
    const launcher::Workbench workbench{.source_dir = dir / "tree", .build_dir = dir / "build"};
    // Both scripts append to this one file, so the order of its lines is the order of the calls.
    const fs::path noted = dir / "noted", program = workbench.BinDir() / "viewbmp";
    Write(workbench.source_dir / "palette/viewbmp.cpp", "");
    Write(workbench.build_dir / "CMakeCache.txt", "");
    Write(workbench.build_dir / launcher::kBuildInputsList, "viewbmp . palette\n");
    // Notes its arguments and builds nothing: the program stays as written, so the run that
    // follows can still start it.
    Write(workbench.Script(), "#!/bin/sh\necho \"built $*\" >> '" + noted.string() + "'\n");
    Write(program, "#!/bin/sh\necho \"ran $*\" >> '" + noted.string() + "'\n");
    // A file written through a stream is not executable. Changing permissions leaves the
    // modification time alone, so the comparison of times is not disturbed.
    for (const fs::path& script : {workbench.Script(), program}) fs::permissions(script, fs::perms::owner_all);
    fs::last_write_time(workbench.source_dir / "palette/viewbmp.cpp",
                        fs::last_write_time(program) + std::chrono::seconds(edited ? 1 : -1));
    launcher::ProgramsList list;
    std::string error;
    ASSERT_TRUE(launcher::ParseProgramsList("viewbmp | palette | samples/astronaut.bmp | Esc | a run\n", &list, &error))
        << error;
    launcher::RunRequest request;
    request.name = "viewbmp";
    request.args = {"x.bmp"};
    // The zero is the exit status of the script standing in for the program, whose last command is
    // a successful echo.
    EXPECT_EQ(launcher::RunCommand(workbench, list, request), 0);
    // When edited, the file reads "built _build viewbmp" and then "ran x.bmp", which proves the
    // build came first; otherwise just the second line. The argument is the request's x.bmp, not
    // the sample named in the list.
    EXPECT_EQ(ReadText(noted.string()), std::string(edited ? "built _build viewbmp\n" : "") + "ran x.bmp\n");
}

INSTANTIATE_TEST_SUITE_P(Launcher, ARun, testing::Bool(), [](const testing::TestParamInfo<bool>& tested) {
    return tested.param ? std::string("AfterASourceWasEdited") : std::string("WhenCurrent");
});

struct SelfCheck {
    const char* name;
    bool handed_over;     // by ./vgalab, which sets the variable
    bool source_edited;   // a launcher source newer than the launcher
    const char* noted;    // what the script and the launcher started again wrote
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct, pointers included.
void PrintTo(const SelfCheck& c, std::ostream* os) { *os << c.name; }

class ALauncherHandedOver : public testing::TestWithParam<SelfCheck> {};

// The launcher and the script are shell scripts that note how they were called.
TEST_P(ALauncherHandedOver, BuildsItselfAndStartsAgainOnlyWhenASourceIsNewer) {
    const fs::path dir = TempDir();
    const launcher::Workbench workbench{.source_dir = dir / "tree", .build_dir = dir / "build"};
    const fs::path noted = dir / "noted", self = workbench.BinDir() / "vgalab-launcher";
    Write(workbench.source_dir / "launcher/main.cpp", "");
    Write(workbench.build_dir / "CMakeCache.txt", "");
    Write(workbench.build_dir / launcher::kBuildInputsList, "vgalab-launcher . launcher\n");
    Write(workbench.Script(), "#!/bin/sh\necho \"built $*\" >> '" + noted.string() + "'\n");
    // The shell's ${NAME-unset} gives the variable's value, or "unset" if it does not exist. The
    // note thus shows whether the launcher started again still carries the variable that asks for
    // the check.
    Write(self, "#!/bin/sh\necho \"started $* ${" + std::string(launcher::kCheckLauncherVariable) + "-unset}\" >> '" +
                    noted.string() + "'\n");
    for (const fs::path& script : {workbench.Script(), self}) fs::permissions(script, fs::perms::owner_all);
    const auto edited = fs::last_write_time(self) + std::chrono::seconds(GetParam().source_edited ? 1 : -1);
    fs::last_write_time(workbench.source_dir / "launcher/main.cpp", edited);
    // The check may start another program and reads the environment; in a child, neither that nor
    // the variable set below touches the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (GetParam().handed_over) ::setenv(launcher::kCheckLauncherVariable, "1", 1);
        // argv needs writable, null-terminated strings, which named std::string objects provide
        // for as long as the call lasts. The path is argv[0], which the script's $* leaves out:
        // the note reads "started run viewbmp".
        std::string path = self.string(), command = "run", name = "viewbmp";
        char* argv[] = {path.data(), command.data(), name.data(), nullptr};
        ::_exit(launcher::RestartIfStale(workbench, argv));
    }
    int status = 0;
    // Waiting comes before reading the notes, as the child and what takes its place may still be
    // writing them.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The two cases that expect nothing never create the file, so they count on ReadText giving an
    // empty text for it.
    EXPECT_EQ(ReadText(noted.string()), GetParam().noted);
}

// Stale needs both flags. Current drops the newer source and CalledDirectly drops the variable; in
// either case nothing may be built or started.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ALauncherHandedOver,
    testing::Values(SelfCheck{"Stale", true, true, "built _build vgalab-launcher\nstarted run viewbmp unset\n"},
                    SelfCheck{"Current", true, false, ""},
                    SelfCheck{"CalledDirectly", false, true, ""}),
    [](const testing::TestParamInfo<SelfCheck>& tested) { return std::string(tested.param.name); });

// vgalab-run checks itself as the launcher does, then the program with the
// same InputTimes.
TEST(ARunHandedOver, BuildsItselfAndStartsAgainWhenASourceIsNewerThenChecksTheProgram) {
    const fs::path dir = TempDir();
    const launcher::Workbench workbench{.source_dir = dir / "tree", .build_dir = dir / "build"};
    const fs::path noted = dir / "noted", self = workbench.BinDir() / launcher::kRunExecutable;
    Write(workbench.source_dir / "launcher/run_main.cpp", "");
    Write(workbench.build_dir / "CMakeCache.txt", "");
    // viewbmp shares the launcher folder with vgalab-run and adds palette, so the second half can
    // tell a folder already looked at from a new one.
    Write(workbench.build_dir / launcher::kBuildInputsList, "vgalab-run . launcher\nviewbmp . launcher palette\n");
    Write(workbench.Script(), "#!/bin/sh\necho \"built $*\" >> '" + noted.string() + "'\n");
    Write(self, "#!/bin/sh\necho \"started $* ${" + std::string(launcher::kCheckLauncherVariable) + "-unset}\" >> '" +
                    noted.string() + "'\n");
    for (const fs::path& script : {workbench.Script(), self}) fs::permissions(script, fs::perms::owner_all);
    fs::last_write_time(workbench.source_dir / "launcher/run_main.cpp",
                        fs::last_write_time(self) + std::chrono::seconds(1));
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(launcher::kCheckLauncherVariable, "1", 1);
        std::string path = self.string(), command = "run", name = "viewbmp";
        char* argv[] = {path.data(), command.data(), name.data(), nullptr};
        // Made in the child and gone with it; the second half needs its own, made after the times
        // have been changed.
        launcher::InputTimes inputs(workbench);
        ::_exit(launcher::RestartIfStale(workbench, argv, launcher::kRunExecutable, inputs));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(noted.string()), "built _build vgalab-run\nstarted run viewbmp unset\n");

    // Then the program's check, with the folders its own check read and those it did not.
    const auto built = fs::last_write_time(self);
    // The script built nothing, so self is still older than its source; moving the source back a
    // second stands for a finished build.
    fs::last_write_time(workbench.source_dir / "launcher/run_main.cpp", built - std::chrono::seconds(1));
    Write(workbench.source_dir / "palette/viewbmp.cpp", "");
    fs::last_write_time(workbench.source_dir / "palette/viewbmp.cpp", built + std::chrono::seconds(1));
    launcher::InputTimes inputs(workbench);
    EXPECT_TRUE(launcher::IsCurrent(workbench, launcher::kRunExecutable, {self}, inputs));
    // self is passed as viewbmp's product too, so both checks compare with one time.
    // launcher/run_main.cpp is a second older than it and palette/viewbmp.cpp a second newer: the
    // answer is false only if palette is examined after the first check has gone through launcher.
    EXPECT_FALSE(launcher::IsCurrent(workbench, "viewbmp", {self}, inputs));
}

}  // namespace
}  // namespace vgalab_test
