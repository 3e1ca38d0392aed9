// The demo page's parts, as the demo writes them.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/demo_page.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

TEST(LauncherDemoPage, EscapesTextForHtml) {
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry's&lt;/a&gt;");
    EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");
}

TEST(LauncherDemoPage, ASectionShowsCaptionKeysExitCodeShotsAndOutput) {
    const DemoRun run{.name = "thresh", .sample = "samples/camera.bmp", .keys = "x <1>*2 Esc",
                      .caption = "Black & white at \"128\"", .folder = "07-thresh", .exit_code = 255,
                      .shots = {"000.png", "001.png", "final.png"},
                      .output = "vgalab: no keys left <here>\n\n"};
    EXPECT_EQ(DemoSection(run),
              "<section><h2>thresh camera.bmp</h2>\n"
              "<p>Black &amp; white at &quot;128&quot;</p>\n"
              "<p>keys: <code>x &lt;1&gt;*2 Esc</code>, exit code 255</p>\n"
              "<img src=\"07-thresh/000.png\" alt=\"thresh\">\n"
              "<img src=\"07-thresh/001.png\" alt=\"thresh\">\n"
              "<img src=\"07-thresh/final.png\" alt=\"thresh\">\n"
              "<pre>vgalab: no keys left &lt;here&gt;</pre>\n"
              "</section>\n");
}

TEST(LauncherDemoPage, AProgramWithoutSampleAndWithoutOutputHasNeither) {
    const DemoRun run{.name = "clock", .sample = "-", .keys = "Esc", .caption = "Ticks.", .folder = "00-clock",
                      .exit_code = 0, .shots = {}, .output = ""};
    EXPECT_EQ(DemoSection(run),
              "<section><h2>clock</h2>\n"
              "<p>Ticks.</p>\n"
              "<p>keys: <code>Esc</code>, exit code 0</p>\n"
              "</section>\n");
}

TEST(LauncherDemoPage, FoldersAreNumberedAndShotsComeInOrderWithTheFinalLast) {
    EXPECT_EQ(DemoFolderName(0, "viewbmp"), "00-viewbmp");
    EXPECT_EQ(DemoFolderName(15, "adapthr"), "15-adapthr");
    const std::filesystem::path dir = vgalab_test::TempDir();
    for (const char* file : {"final.png", "010.png", "002.png", "000.png", "notes.txt", "x.png"}) {
        std::ofstream{dir / file};
    }
    EXPECT_EQ(ShotFiles(dir), (std::vector<std::string>{"000.png", "002.png", "010.png", "final.png"}));
    EXPECT_TRUE(ShotFiles(dir / "none").empty());
}

}  // namespace
}  // namespace launcher
