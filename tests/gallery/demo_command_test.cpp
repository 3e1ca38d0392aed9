// The demo command in a tree of its own: a list of one run and a program that
// is a shell script, so that the page folder the demo must leave alone is the
// test's, not the source tree's.
#include <filesystem>
#include <map>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "gallery/demo_command.h"
#include "launcher/exit_codes.h"
#include "launcher/programs_list.h"
#include "platform/host/settings_names.h"
#include "tests/launcher/setting.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Calls DemoCommand with a workbench, a parsed programs list and a request, then judges it by its
// exit code, its captured error output and the files on disk. Most tests put a shell script in the
// workbench's program folder, which lets them record or steer each run; the comparison of job
// counts uses the real programs of this build. Setting objects hold the variables a test depends
// on, and must be alive while the command runs. Captured output has to be fetched before the next
// capture of the same stream begins.
TEST(LauncherDemoCommand, PlayingTheTourInTheWindowLeavesThePageWhole) {
    const fs::path root = vgalab_test::TempDir();
    const Workbench workbench{.source_dir = root / "src", .build_dir = root / "build"};
    // The page of an earlier demo, in the default place.
    const fs::path out = workbench.source_dir / "out" / "demo";
    fs::create_directories(out / "00-viewbmp");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // command starts.
    std::ofstream(out / "index.html") << "<!doctype html><title>vgalab demo</title><section id=\"00-viewbmp\">";
    std::ofstream(out / "00-viewbmp" / "000.png") << "shot";
    // The program notes where it ran and what it was asked, and ends.
    fs::create_directories(workbench.BinDir());
    // Kept outside the page's folder, so the note doesn't disturb the entry counts at the end.
    const fs::path ran = root / "ran";
    std::ofstream(workbench.BinDir() / "viewbmp")
        << "#!/bin/sh\necho \"window=$VGALAB_WINDOW shots=$VGALAB_SHOTS\" >> '" << ran.string() << "'\n";
    // A file made by ofstream isn't executable; without this the script couldn't be started.
    fs::permissions(workbench.BinDir() / "viewbmp", fs::perms::owner_all);
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList("viewbmp | palette | - | Esc | a run\nviewbmp | palette | x.bmp | x Esc | another\n",
                                  &list, &error))
        << error;
    const Setting display("DISPLAY", ":vgalab-test");
    DemoRequest request;
    request.window = true;
    // The program folder holds only the script written above, so there is nothing to build.
    request.build = false;
    testing::internal::CaptureStderr();
    const int code = DemoCommand(workbench, list, request);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    // The script appends one line a run, so two lines mean that both list entries ran. The empty
    // shots value shows that no screenshots were asked of them.
    EXPECT_EQ(vgalab_test::ReadText(ran.string()), "window=1 shots=\nwindow=1 shots=\n");
    EXPECT_EQ(vgalab_test::ReadText((out / "index.html").string()),
              "<!doctype html><title>vgalab demo</title><section id=\"00-viewbmp\">");
    EXPECT_EQ(vgalab_test::ReadText((out / "00-viewbmp" / "000.png").string()), "shot");
    // The two entries are index.html and 00-viewbmp.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    // The demo folder is alone in its parent: no temporary or renamed copy of the page was left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

// Every file below DIR by its path there, with what it holds.
std::map<std::string, std::string> FilesBelow(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Folders are skipped, so the comparison covers file paths and contents, and an empty
        // folder wouldn't show.
        if (!entry.is_regular_file()) continue;
        files[entry.path().lexically_relative(dir).string()] = vgalab_test::ReadText(entry.path().string());
    }
    return files;
}

TEST(LauncherDemoCommand, RunsSideBySideWriteThePageOfRunsOneAtATime) {
    // This build's programs, a run of each kind: a picture as an argument and
    // as ICE2.BMP, text only (asked whether it reads a key), a seed, a
    // picture that is missing.
    const fs::path root = vgalab_test::TempDir();
    const Workbench workbench{.source_dir = vgalab_test::SourceDir(),
                              .build_dir = fs::path(vgalab_test::BinDir()).parent_path()};
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList("viewbmp | palette | samples/astronaut.bmp | Esc | a\n"
                                  "bmp256 | viewers | --picture samples/coffee-240x160-8bit.bmp | Esc | b\n"
                                  "palread | demos | - | Esc | c\n"
                                  "palgreen | demos | --seed 3 | x Esc | d\n"
                                  "bmp256 | viewers | --picture samples/missing.bmp | Esc | e\n",
                                  &list, &error))
        << error;
    // This folder is never created, so the variable can't lead to a web build that happens to
    // exist on the machine.
    const Setting no_players(pc::kWebBuildDirVariable, (root / "no-web-build").c_str());
    DemoRequest request;
    request.build = false;
    request.out_dir = (root / "page").string();
    std::map<std::string, std::string> pages[2];
    for (const char* jobs : {"1", "4"}) {
        // Lives for one pass of the loop, so each job count applies to one command only.
        const Setting setting(pc::kJobsVariable, jobs);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = DemoCommand(workbench, list, request);
        // The text isn't needed, but the capture must be ended: googletest allows one capture of a
        // stream at a time, and the next pass starts another.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, 0) << err;
        // The comparison serves as the index: "1" fills pages[0] and "4" fills pages[1].
        pages[jobs[0] == '4'] = FilesBelow(request.out_dir);
        // Removed after it has been read, so the second pass can't pass on files left by the
        // first.
        fs::remove_all(request.out_dir);
    }
    // Equal sizes, together with each path of the first page being found in the second with the
    // same text, make the two pages equal. The loop is there to name the path that differs.
    EXPECT_EQ(pages[0].size(), pages[1].size());
    for (const auto& [path, text] : pages[0]) {
        // count comes first because at throws for a path that isn't there.
        EXPECT_TRUE(pages[1].count(path) && pages[1].at(path) == text) << path;
    }
    // Runs are numbered from 0, so 04 is the fifth entry, the one with the missing picture. Its
    // text belongs to the page even though the command returned 0.
    EXPECT_TRUE(pages[0].count("index.html") && pages[0].count("04-bmp256.txt"));
    EXPECT_NE(pages[0]["04-bmp256.txt"].find("--picture samples/missing.bmp"), std::string::npos);
}

TEST(LauncherDemoCommand, TwoRunsGoSideBySide) {
    // Each run notes that it started and waits for the other's note: one at
    // a time, the first would give up waiting and fail.
    const fs::path root = vgalab_test::TempDir();
    const Workbench workbench{.source_dir = vgalab_test::SourceDir(), .build_dir = root / "build"};
    fs::create_directories(workbench.BinDir());
    const fs::path notes = root / "notes";
    // The script creates the note named by its first argument and waits for the one named by its
    // second. The list swaps the names, so each run waits for the other. The wait is at most 600
    // sleeps of 0.1 s, about a minute, and then the run ends with 1.
    std::ofstream(workbench.BinDir() / "viewbmp")
        << "#!/bin/sh\ncd '" << notes.string() << "' && : > \"$1\"\n"
        << "for i in $(seq 600); do [ -e \"$2\" ] && exit 0; sleep 0.1; done\nexit 1\n";
    fs::permissions(workbench.BinDir() / "viewbmp", fs::perms::owner_all);
    // Must exist before the command starts, because the script changes into it first.
    fs::create_directories(notes);
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList(
        "viewbmp | palette | first second | Esc | a\nviewbmp | palette | second first | Esc | b\n", &list, &error))
        << error;
    const Setting no_players(pc::kWebBuildDirVariable, (root / "no-web-build").c_str());
    // Two jobs are just enough here, as each run can end only after the other has started.
    const Setting jobs(pc::kJobsVariable, "2");
    DemoRequest request;
    request.build = false;
    request.out_dir = (root / "page").string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = DemoCommand(workbench, list, request);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, 0) << err;
    const std::string page = vgalab_test::ReadText((root / "page" / "index.html").string());
    // Counted in the page so that each run's own result is checked: a run that gave up would show
    // exit code 1 and bring the count below 2.
    const std::string passed = "</code>: exit code 0";
    size_t codes = 0;
    for (size_t at = page.find(passed); at != std::string::npos; at = page.find(passed, at + 1)) ++codes;
    EXPECT_EQ(codes, 2u) << page;
}

struct ScreenshotInThePage {
    std::string name;
    std::string out;         // --out below the test's folder; empty: out/demo in the source tree
    std::string screenshot;  // below the test's folder
};

void PrintTo(const ScreenshotInThePage& c, std::ostream* os) { *os << c.name; }

class DemoScreenshotInThePage : public testing::TestWithParam<ScreenshotInThePage> {};

// Each case spells a screenshot path that ends up inside the page's folder, directly or through
// links, and expects the same refusal. The old page and the entry counts then show that nothing
// was written before the check.
TEST_P(DemoScreenshotInThePage, IsRefusedWith64BeforeAnythingIsWritten) {
    const fs::path root = vgalab_test::TempDir();
    const Workbench workbench{.source_dir = root / "src", .build_dir = root / "build"};
    // An earlier demo's page at page/, reached also as link/ and as the default place.
    const fs::path page = root / "page";
    fs::create_directories(page);
    // Lists the page's files, which marks the folder as one that an earlier demo wrote.
    std::ofstream(page / ".vgalab-demo") << "vgalab demo: the files it wrote, replaced whole by the next demo\n"
                                            "index.html\n";
    std::ofstream(page / "index.html") << "the old page";
    fs::create_symlink(page, root / "link");
    fs::create_directories(workbench.source_dir / "out");
    fs::create_symlink(page, workbench.source_dir / "out" / "demo");
    // The link's own name lies outside the page, but writing through it would change the page's
    // index.html.
    fs::create_symlink(page / "index.html", root / "shot.png");
    // Has to exist for elsewhere/../page to resolve, since the system looks up each folder on the
    // way.
    fs::create_directories(root / "elsewhere");
    fs::create_directories(workbench.BinDir());
    // A script without commands ends with 0, so the program itself gives no reason for a failure.
    std::ofstream(workbench.BinDir() / "viewbmp") << "#!/bin/sh\n";
    fs::permissions(workbench.BinDir() / "viewbmp", fs::perms::owner_all);
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList("viewbmp | palette | - | Esc | a run\n", &list, &error)) << error;
    DemoRequest request;
    request.build = false;
    request.out_dir = GetParam().out.empty() ? "" : (root / GetParam().out).string();
    request.screenshot = (root / GetParam().screenshot).string();
    testing::internal::CaptureStderr();
    const int code = DemoCommand(workbench, list, request);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kUsageExitCode) << err;
    // The message repeats the screenshot path as it was given but names the folder by its real
    // path, so the expected text has root/page even where --out is the link or the default place.
    EXPECT_EQ(err, "vgalab demo --screenshot: " + request.screenshot + " is in the page's folder " + page.string() +
                       ", which the demo replaces whole: give a path outside it\n");
    EXPECT_EQ(vgalab_test::ReadText((page / "index.html").string()), "the old page");
    // Still .vgalab-demo and index.html; the case with page/pictures/top.png must not have created
    // the pictures folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(page), fs::directory_iterator()), 2);
    // The six are page, link, src, shot.png, elsewhere and build.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 6);  // nothing new beside
}

// The names go to googletest unchanged, so they may hold only letters, digits and underscores and
// must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Launcher, DemoScreenshotInThePage,
    testing::Values(ScreenshotInThePage{"ThePage", "page", "page/index.html"},
                    ScreenshotInThePage{"AFolderBelow", "page", "page/pictures/top.png"},
                    ScreenshotInThePage{"TheFolderItself", "page", "page"},
                    ScreenshotInThePage{"ThroughALink", "page", "link/top.png"},
                    ScreenshotInThePage{"TheOutAsALink", "link", "page/top.png"},
                    ScreenshotInThePage{"ThroughDotDot", "page", "elsewhere/../page/top.png"},
                    ScreenshotInThePage{"ALinkIntoIt", "page", "shot.png"},
                    ScreenshotInThePage{"TheDefaultPlace", "", "page/top.png"}),
    [](const testing::TestParamInfo<ScreenshotInThePage>& tested) { return tested.param.name; });

}  // namespace
}  // namespace launcher
