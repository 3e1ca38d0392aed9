// The demo page's parts, as the demo writes them.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/demo_page.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

// Builds pieces of the page from small hand-made runs and compares the resulting HTML, mostly as
// exact text, so a change of markup has to be repeated here. Two kinds of data tie the pieces
// together. A run's folder name serves as the id of its section, the target of its index link and
// the place of its stills, while the number in a still's file name tells how many key reads came
// before it and so gives its caption.
TEST(LauncherDemoPage, EscapesTextForHtml) {
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry's&lt;/a&gt;");
    // Text that already looks escaped is escaped again, so a string must go through this exactly
    // once.
    EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");
}

TEST(LauncherDemoPage, ASectionShowsRecordingLastPictureKeysCommandStillsAndOutput) {
    // The caption, keys, command and output each hold a character that HTML reserves, so a field
    // written without escaping shows up in the comparison.
    const DemoRun run{.name = "thresh", .caption = "Black & white at \"128\"", .picture = "samples/camera.bmp",
                      .command = "./vgalab run --record out/07-thresh.webp --keys 'x <1>*2 Esc' thresh samples/camera.bmp",
                      .keys = "x <1>*2 Esc", .folder = "07-thresh", .recording = "07-thresh.webp", .exit_code = 255,
                      .shots = {"000.png", "001.png", "002.png", "final.png"},
                      .output = "vgalab: no keys left <here>\n\n"};
    // The heading keeps only the file name of samples/camera.bmp. final.png appears twice, as the
    // last picture and again among the stills. Still 002 follows two reads, x and the first of the
    // two <1>, hence "after x <1>" without a count. The empty lines at the end of the output are
    // dropped.
    EXPECT_EQ(DemoSection(run),
              "<section id=\"07-thresh\"><h2>thresh camera.bmp</h2>\n"
              "<p>Black &amp; white at &quot;128&quot;</p>\n"
              "<div class=\"screens\">\n"
              "<figure><img src=\"07-thresh.webp\" alt=\"thresh: recording\" loading=\"lazy\">"
              "<figcaption>recording</figcaption></figure>\n"
              "<figure><img src=\"07-thresh/final.png\" alt=\"thresh: last picture\" loading=\"lazy\">"
              "<figcaption>at the end</figcaption></figure>\n"
              "</div>\n"
              "<p>Keys: <kbd>x</kbd> <kbd>&lt;1&gt;*2</kbd> <kbd>Esc</kbd></p>\n"
              "<p><code>./vgalab run --record out/07-thresh.webp --keys 'x &lt;1&gt;*2 Esc' thresh samples/camera.bmp"
              "</code>: exit code 255</p>\n"
              "<details><summary>The picture at each key read (4)</summary><div class=\"screens\">\n"
              "<figure><img src=\"07-thresh/000.png\" alt=\"thresh: 000.png\" loading=\"lazy\">"
              "<figcaption>before any key</figcaption></figure>\n"
              "<figure><img src=\"07-thresh/001.png\" alt=\"thresh: 001.png\" loading=\"lazy\">"
              "<figcaption>after x</figcaption></figure>\n"
              "<figure><img src=\"07-thresh/002.png\" alt=\"thresh: 002.png\" loading=\"lazy\">"
              "<figcaption>after x &lt;1&gt;</figcaption></figure>\n"
              "<figure><img src=\"07-thresh/final.png\" alt=\"thresh: final.png\" loading=\"lazy\">"
              "<figcaption>at the end</figcaption></figure>\n"
              "</div></details>\n"
              "<pre>vgalab: no keys left &lt;here&gt;</pre>\n"
              "</section>\n");
}

// With no stills the section leaves out the recording as well, although a recording name is set,
// and the folded list of stills too. An empty picture leaves the program's name alone in the
// heading.
TEST(LauncherDemoPage, ARunInTextModeAloneHasNoPicturesAndItsOutput) {
    const DemoRun run{.name = "clock", .caption = "Ticks.", .picture = "", .command = "./vgalab run --keys Esc clock",
                      .keys = "Esc", .folder = "00-clock", .recording = "00-clock.webp", .exit_code = 0,
                      .shots = {}, .output = "12:00\n"};
    EXPECT_EQ(DemoSection(run),
              "<section id=\"00-clock\"><h2>clock</h2>\n"
              "<p>Ticks.</p>\n"
              "<p>Keys: <kbd>Esc</kbd></p>\n"
              "<p><code>./vgalab run --keys Esc clock</code>: exit code 0</p>\n"
              "<pre>12:00</pre>\n"
              "</section>\n");
}

// There is no final.png here, so the highest numbered still stands in. Its number 3 counts the
// keys Space, x, x, which gives "after Space x*2"; its position in the list plays no part.
TEST(LauncherDemoPage, TheLastPictureIsLabelledWithTheKeysBeforeIt) {
    const DemoRun run{.name = "median", .caption = "", .picture = "", .command = "", .keys = "Space x*3 Esc",
                      .folder = "03-median", .recording = "", .exit_code = 0, .shots = {"000.png", "003.png"},
                      .output = ""};
    EXPECT_NE(DemoSection(run).find("<figcaption>last picture, after Space x*2</figcaption>"), std::string::npos);
}

TEST(LauncherDemoPage, EachShotIsLabelledWithTheKeysTypedBeforeIt) {
    // The shot is the number of key reads before the picture, and the label is what the caption
    // should say.
    struct Case {
        const char* keys;
        size_t shot;
        const char* label;
    };
    // In "1*40 3 2*20 Esc" the first 41 of 45 reads are forty 1s and the 3, which leaves four for
    // the 2, shown as 2*4. A count of 0 adds no read, so x*0 vanishes from the label. F10 and
    // alt+q take two reads each, so shot 4 comes right after both.
    const Case cases[] = {
        {"x 1*2 3 Esc", 0, "before any key"},
        {"x 1*2 3 Esc", 1, "after x"},
        {"x 1*2 3 Esc", 3, "after x 1*2"},
        {"x 1*2 3 Esc", 4, "after x 1*2 3"},
        {"1*40 3 2*20 Esc", 45, "after 1*40 3 2*4"},
        {"1 1 2", 2, "after 1*2"},  // written apart, shown together
        {"  x   y ", 2, "after x y"},
        {"x*0 y", 1, "after y"},
        // An extended key is read as 0, then its code: two shots.
        {"Up x", 1, "between the two codes of Up"},
        {"x Up", 2, "after x, between the two codes of Up"},
        {"Up x", 2, "after Up"},
        {"F10 alt+q Esc", 4, "after F10 alt+q"},
        {"Esc", 5, "after Esc"},  // more reads than keys: all of them
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysBeforeShot(c.keys, c.shot), c.label) << c.keys << " / " << c.shot;
    }
}

TEST(LauncherDemoPage, TheIndexLinksEveryRunOnALinePerProgram) {
    // The two viewbmp runs are told apart by their pictures. The tcgrad runs have none and are
    // numbered instead, and they are listed apart to show that 05 joins the line of 03, ahead of
    // 04. A program with a single run gets its name as the link. The name with < checks escaping
    // in both the link and its text.
    const std::string page = DemoPageStart({{"00-viewbmp", "viewbmp", "samples/astronaut.bmp"},
                                            {"01-viewbmp", "viewbmp", "samples/camera.bmp"},
                                            {"02-linedda", "linedda", ""},
                                            {"03-tcgrad", "tcgrad", ""},
                                            {"04-a<b", "a<b", ""},
                                            {"05-tcgrad", "tcgrad", ""}});
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos) << "readable on a phone";
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<nav><ul>\n"
                        "<li><b>viewbmp</b> <a href=\"#00-viewbmp\">astronaut.bmp</a> <a href=\"#01-viewbmp\">camera.bmp</a>"
                        "</li>\n"
                        "<li><a href=\"#02-linedda\">linedda</a></li>\n"
                        "<li><b>tcgrad</b> <a href=\"#03-tcgrad\">1</a> <a href=\"#05-tcgrad\">2</a></li>\n"
                        "<li><a href=\"#04-a&lt;b\">a&lt;b</a></li>\n"
                        "</ul></nav>\n"),
              std::string::npos)
        << page;
    // Called without runs, the page start leaves the index out altogether instead of writing an
    // empty list.
    EXPECT_EQ(DemoPageStart().find("<nav>"), std::string::npos) << "no runs, no index";
}

TEST(LauncherDemoPage, FoldersAreNumberedAndShotsComeInOrderWithTheFinalLast) {
    EXPECT_EQ(DemoFolderName(0, "viewbmp"), "00-viewbmp");
    EXPECT_EQ(DemoFolderName(15, "adapthr"), "15-adapthr");
    const std::filesystem::path dir = vgalab_test::TempDir();
    // Created out of order and empty, so both the choice and the order can come only from the
    // names. notes.txt and x.png must be left out, being neither a numbered still nor final.png.
    for (const char* file : {"final.png", "010.png", "002.png", "000.png", "notes.txt", "x.png"}) {
        std::ofstream{dir / file};
    }
    EXPECT_EQ(ShotFiles(dir), (std::vector<std::string>{"000.png", "002.png", "010.png", "final.png"}));
    // A folder that does not exist gives an empty list and not an exception.
    EXPECT_TRUE(ShotFiles(dir / "none").empty());
}

}  // namespace
}  // namespace launcher
