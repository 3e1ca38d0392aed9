// The demo command in a tree of its own: a list of one run and a program that
// is a shell script, so that the page folder the demo must leave alone is the
// test's, not the source tree's.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "gallery/demo_command.h"
#include "launcher/exit_codes.h"
#include "launcher/programs_list.h"
#include "tests/launcher/setting.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

TEST(LauncherDemoCommand, PlayingTheTourInTheWindowLeavesThePageWhole) {
    const fs::path root = vgalab_test::TempDir();
    const Workbench workbench{.source_dir = root / "src", .build_dir = root / "build"};
    // The page of an earlier demo, in the default place.
    const fs::path out = workbench.source_dir / "out" / "demo";
    fs::create_directories(out / "00-viewbmp");
    std::ofstream(out / "index.html") << "<!doctype html><title>vgalab demo</title><section id=\"00-viewbmp\">";
    std::ofstream(out / "00-viewbmp" / "000.png") << "shot";
    // The program notes where it ran and what it was asked, and ends.
    fs::create_directories(workbench.BinDir());
    const fs::path ran = root / "ran";
    std::ofstream(workbench.BinDir() / "viewbmp")
        << "#!/bin/sh\necho \"window=$VGALAB_WINDOW shots=$VGALAB_SHOTS\" >> '" << ran.string() << "'\n";
    fs::permissions(workbench.BinDir() / "viewbmp", fs::perms::owner_all);
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ParseProgramsList("viewbmp | palette | - | Esc | a run\nviewbmp | palette | x.bmp | x Esc | another\n",
                                  &list, &error))
        << error;
    const Setting display("DISPLAY", ":vgalab-test");
    DemoRequest request;
    request.window = true;
    request.build = false;
    testing::internal::CaptureStderr();
    const int code = DemoCommand(workbench, list, request);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(vgalab_test::ReadText(ran.string()), "window=1 shots=\nwindow=1 shots=\n");
    EXPECT_EQ(vgalab_test::ReadText((out / "index.html").string()),
              "<!doctype html><title>vgalab demo</title><section id=\"00-viewbmp\">");
    EXPECT_EQ(vgalab_test::ReadText((out / "00-viewbmp" / "000.png").string()), "shot");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

struct ScreenshotInThePage {
    std::string name;
    std::string out;         // --out below the test's folder; empty: out/demo in the source tree
    std::string screenshot;  // below the test's folder
};

void PrintTo(const ScreenshotInThePage& c, std::ostream* os) { *os << c.name; }

class DemoScreenshotInThePage : public testing::TestWithParam<ScreenshotInThePage> {};

TEST_P(DemoScreenshotInThePage, IsRefusedWith64BeforeAnythingIsWritten) {
    const fs::path root = vgalab_test::TempDir();
    const Workbench workbench{.source_dir = root / "src", .build_dir = root / "build"};
    // An earlier demo's page at page/, reached also as link/ and as the default place.
    const fs::path page = root / "page";
    fs::create_directories(page);
    std::ofstream(page / ".vgalab-demo") << "vgalab demo: the files it wrote, replaced whole by the next demo\n"
                                            "index.html\n";
    std::ofstream(page / "index.html") << "the old page";
    fs::create_symlink(page, root / "link");
    fs::create_directories(workbench.source_dir / "out");
    fs::create_symlink(page, workbench.source_dir / "out" / "demo");
    fs::create_symlink(page / "index.html", root / "shot.png");
    fs::create_directories(root / "elsewhere");
    fs::create_directories(workbench.BinDir());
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
    EXPECT_EQ(err, "vgalab demo --screenshot: " + request.screenshot + " is in the page's folder " + page.string() +
                       ", which the demo replaces whole: give a path outside it\n");
    EXPECT_EQ(vgalab_test::ReadText((page / "index.html").string()), "the old page");
    EXPECT_EQ(std::distance(fs::directory_iterator(page), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 6);  // nothing new beside
}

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
