// The demo page's parts, as the demo writes them.
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "gallery/demo_page.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"
#include "tests/gallery/templates.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

TEST(LauncherDemoPage, EscapesTextForHtml) {
    // The double quote is escaped, so the text may stand in a double-quoted attribute. The
    // apostrophe is left as it is, so a single-quoted attribute would not hold it.
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry's&lt;/a&gt;");
    // Text that looks escaped already is escaped again, so the reader sees the five characters
    // "&amp;" as they were. Escaping twice by mistake therefore shows on the page.
    EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");
}

TEST(LauncherDemoPage, UnescapesWhatAPrintedDocumentHolds) {
    const std::string text = "<a href=\"x\">Tom & Jerry's</a>";
    EXPECT_EQ(HtmlUnescape(HtmlEscape(text)), text);
    // One pass from left to right: "&nbsp;" becomes a space, "&#39;" an apostrophe, and
    // "&amp;amp;" gives "&amp;" and is not decoded further. An unknown name and a lone "&" stay as
    // written.
    EXPECT_EQ(HtmlUnescape("Tom&nbsp;&amp;&#39;s &amp;amp; &bogus; &"), "Tom &'s &amp; &bogus; &");
}

TEST(LauncherDemoPage, ASectionShowsRecordingLastPictureKeysCommandStillsAndOutput) {
    // Caption, about, keys, command and output each hold a character that HTML reserves, so a
    // template that inserts one of them unescaped fails the comparison.
    const DemoRun run{.name = "thresh", .caption = "Black & white at \"128\"", .id = "thresh-camera",
                      .about = "Shows <b>it</b>; 1 lowers it", .picture = "samples/camera.bmp",
                      .command = "./vgalab run --record out/07-thresh.webp --keys 'x <1>*2 Esc' thresh samples/camera.bmp",
                      .keys = "x <1>*2 Esc", .folder = "07-thresh", .recording = "07-thresh.webp", .exit_code = 255,
                      .shots = {"000.png", "001.png", "002.png", "final.png"},
                      .output = "vgalab: no keys left <here>\n\n"};
    // The sentence on what thresh reads is in none of the fields set above. final.png comes twice,
    // as the last picture and among the four stills. The two line ends that close the output are
    // dropped before "</pre>".
    EXPECT_EQ(DemoSection(vgalab_test::PageTemplates(), run),
              "<section id=\"thresh-camera\"><h2>thresh camera.bmp</h2>\n"
              "<p class=\"about\">Shows &lt;b&gt;it&lt;/b&gt;; 1 lowers it</p>\n"
              "<p>Black &amp; white at &quot;128&quot;</p>\n"
              "<p class=\"reads\">thresh reads a 320 x 200 BMP of 256 colours in the fixed layout (no compression).</p>\n"
              "<div class=\"screens\">\n"
              "<figure><img src=\"07-thresh.webp\" alt=\"thresh: recording\" loading=\"lazy\">"
              "<figcaption>recording</figcaption></figure>\n"
              "<figure><img src=\"07-thresh/final.png\" alt=\"thresh: last picture\" loading=\"lazy\">"
              "<figcaption>at the end</figcaption></figure>\n"
              "</div>\n"
              "<p>Keys: <kbd>x</kbd> <kbd>&lt;1&gt;</kbd> x2 <kbd>Esc</kbd></p>\n"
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

TEST(LauncherDemoPage, ARunInTextModeAloneHasNoPicturesAndItsOutput) {
    const DemoRun run{.name = "clock", .caption = "Ticks.", .id = "clock", .about = "", .picture = "", .command = "./vgalab run --keys Esc clock",
                      .keys = "Esc", .folder = "00-clock", .recording = "00-clock.webp", .exit_code = 0,
                      .shots = {}, .output = "12:00\n"};
    // A recording is named, yet there is no figure: with no shots the whole block of screens is
    // left out, as are the stills. The empty about and picture leave no empty paragraph or name in
    // the heading.
    EXPECT_EQ(DemoSection(vgalab_test::PageTemplates(), run),
              "<section id=\"clock\"><h2>clock</h2>\n"
              "<p>Ticks.</p>\n"
              "<p>Keys: <kbd>Esc</kbd></p>\n"
              "<p><code>./vgalab run --keys Esc clock</code>: exit code 0</p>\n"
              "<pre>12:00</pre>\n"
              "</section>\n");
}

TEST(LauncherDemoPage, TheLastPictureIsLabelledWithTheKeysBeforeIt) {
    const DemoRun run{.name = "median", .caption = "", .id = "median", .about = "", .picture = "", .command = "", .keys = "Space x*3 Esc",
                      .folder = "03-median", .recording = "", .exit_code = 0, .shots = {"000.png", "003.png"},
                      .output = ""};
    // The last shot is 003.png and not final.png, so it is not "at the end". Three keys came
    // before it, Space and two of the three x, which gives "Space x*2".
    EXPECT_NE(DemoSection(vgalab_test::PageTemplates(), run).find("<figcaption>last picture, after Space x*2</figcaption>"), std::string::npos);
}

TEST(LauncherDemoPage, EachShotIsLabelledWithTheKeysTypedBeforeIt) {
    struct Case {
        const char* keys;
        size_t shot;
        const char* label;
    };
    // Shot N is taken when N key codes have been read. For "1*40 3 2*20 Esc" and shot 45, 40 codes
    // go to 1 and one to 3, which leaves four: "2*4". Up, F10 and alt+q take two codes each, so
    // shot 4 of "F10 alt+q Esc" comes after both keys.
    const Case cases[] = {
        {"x 1*2 3 Esc", 0, "before any key"},
        {"x 1*2 3 Esc", 1, "after x"},
        {"x 1*2 3 Esc", 3, "after x 1*2"},
        {"x 1*2 3 Esc", 4, "after x 1*2 3"},
        {"1*40 3 2*20 Esc", 45, "after 1*40 3 2*4"},
        {"1 1 2", 2, "after 1*2"},  // written apart, shown together
        {"  x   y ", 2, "after x y"},
        {"x*0 y", 1, "before any key"},  // the platform refuses the script: it types nothing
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

// The id is the folder's name here for short, so links read "#02-viewbmp". In a real list RunIds()
// gives ids without the run's number.
DemoIndexEntry Entry(const std::string& folder, const std::string& name, const std::string& picture,
                     const std::string& group, const std::string& adapter = "") {
    DemoIndexEntry entry;
    entry.id = folder;
    entry.folder = folder;
    entry.name = name;
    entry.picture = picture;
    entry.group = group;
    entry.adapter = adapter;
    entry.keys = "Esc";
    entry.thumbnail = folder + "/000.png";
    return entry;
}

TEST(LauncherDemoPage, TheIndexIsAGridOfLastPicturesByFolder) {
    // The second palette run comes after the lines run on purpose: a page that kept the list's
    // order would put it below the lines heading, or make a second palette heading.
    std::vector<DemoIndexEntry> index{Entry("00-viewbmp", "viewbmp", "samples/astronaut.bmp", "palette"),
                                      Entry("01-linedda", "linedda", "", "lines"),
                                      Entry("02-viewbmp", "viewbmp", "samples/camera.bmp", "palette"),
                                      Entry("03-a<b", "a<b", "", "demos")};
    index[1].caption = "Lines & more";
    index[1].keys = "x*20 Esc";
    const std::string page = DemoPage(vgalab_test::PageTemplates(), index, false, "");
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos) << "readable on a phone";
    // The folders in the order their first run comes, each run once, linked to its section.
    const size_t palette = page.find("<h2 class=\"group\">palette/</h2>");
    const size_t lines = page.find("<h2 class=\"group\">lines/</h2>");
    const size_t demos = page.find("<h2 class=\"group\">demos/</h2>");
    ASSERT_NE(palette, std::string::npos) << page;
    EXPECT_LT(palette, lines);
    EXPECT_LT(lines, demos);
    // This run is third in the list, but its link must come before the heading of lines/, the
    // group of the second run.
    EXPECT_LT(page.find("href=\"#02-viewbmp\""), lines) << "grouped by folder, not in the list's order";
    // One whole card: the picture has an empty alt since the name beside it says the same, the
    // caption is escaped, and "x*20" is shown as a key cap and "x20". linedda has one run, so
    // nothing follows its name.
    EXPECT_NE(page.find("<a class=\"card\" href=\"#01-linedda\"><span class=\"thumb\"><img src=\"01-linedda/000.png\" "
                        "alt=\"\" loading=\"lazy\"></span><span class=\"name\"><b>linedda</b></span>"
                        "<span class=\"caption\">Lines &amp; more</span>"
                        "<span class=\"keys\"><kbd>x</kbd> x20 <kbd>Esc</kbd></span></a>\n"),
              std::string::npos)
        << page;
    // The id goes into an attribute, so it is escaped there as well.
    EXPECT_NE(page.find("<a class=\"card\" href=\"#03-a&lt;b\">"), std::string::npos);
    EXPECT_EQ(DemoPage(vgalab_test::PageTemplates(), {}, false, "").find("<nav>"), std::string::npos) << "no runs, no index";
    // The players' scripts in the head, the page's own last; no script without players.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // True asks for the players. The end of the head is part of the text looked for, so page.js
    // must be the last script in it.
    EXPECT_NE(DemoPage(vgalab_test::PageTemplates(), index, true, "").find("<script src=\"web/page.js\"></script>\n</head>"),
              std::string::npos);
}

TEST(LauncherDemoPage, ARunIsNamedByWhatTellsItFromItsProgramsOtherRuns) {
    // Each program differs in another way: viewbmp by picture, tcgrad by adapter, bmp256 by both,
    // and fadeout has a single run. An empty adapter stands for the default one.
    const std::vector<DemoIndexEntry> index{
        Entry("00-viewbmp", "viewbmp", "samples/astronaut.bmp", "palette"),
        Entry("01-viewbmp", "viewbmp", "samples/camera.bmp", "palette"),
        Entry("02-tcgrad", "tcgrad", "", "demos"), Entry("03-tcgrad", "tcgrad", "", "demos", "svga-32bpp"),
        Entry("04-bmp256", "bmp256", "samples/a.bmp", "viewers"), Entry("05-bmp256", "bmp256", "samples/b.bmp", "viewers", "vga"),
        Entry("06-fadeout", "fadeout", "samples/rocket.bmp", "palette")};
    EXPECT_EQ(RunVariant(index, 0), "astronaut.bmp");
    EXPECT_EQ(RunVariant(index, 1), "camera.bmp");
    // Neither run has a picture, so the adapter alone tells them apart, and the run that names
    // none must still say which it has.
    EXPECT_EQ(RunVariant(index, 2), "on svga");  // the default adapter by its name
    EXPECT_EQ(RunVariant(index, 3), "on svga-32bpp");
    // Picture and adapter both differ between the two runs, so both are given, the picture first.
    EXPECT_EQ(RunVariant(index, 4), "a.bmp on svga");
    EXPECT_EQ(RunVariant(index, 5), "b.bmp on vga");
    // It has a picture, but that distinguishes it from no other run.
    EXPECT_EQ(RunVariant(index, 6), "") << "a program of one run needs no name for it";
}

// EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return a
// list. After a parse error the test goes on with what was read.
ProgramsList ListOf(const std::string& text) {
    ProgramsList list;
    std::string error;
    EXPECT_TRUE(ParseProgramsList(text, &list, &error)) << error;
    return list;
}

TEST(LauncherDemoPage, ARunsIdIsItsProgramItsPictureAndItsAdapter) {
    // The lines hold the clashes in a fixed order, and the order matters: an id goes to the first
    // run that asks for it, and later ones get a number.
    const ProgramsList list = ListOf(
        "tcgrad | demos | - | Esc | a\n"
        "tcgrad | demos | --adapter svga-32bpp | Esc | b\n"
        "bmp256 | viewers | --picture samples/coffee-240x160-8bit.bmp | Esc | c\n"
        "thresh | palette | samples/astronaut.bmp | Esc | d\n"
        "viewbmp | palette | samples/My_Photo.BMP | Esc | e\n"
        "tcgrad | demos | --seed 4 | x | f\n"            // like the first: numbered
        "tcgrad | demos | - | Esc | g\n"
        "tcgrad | demos | --picture samples/2.bmp | Esc | h\n"  // its own id is taken by the one before
        "386 | demos | - | Esc | i\n");                  // digits alone would be a run's number
    // The seed is not part of an id, so the sixth line asks for "tcgrad" again and gets
    // "tcgrad-2". The picture 2.bmp then asks for that same id and gets "tcgrad-2-2". My_Photo.BMP
    // loses its ending, whatever its case, and becomes lower case with a dash for the underscore.
    EXPECT_EQ(RunIds(list.lines),
              (std::vector<std::string>{"tcgrad", "tcgrad-svga-32bpp", "bmp256-coffee-240x160-8bit", "thresh-astronaut",
                                        "viewbmp-my-photo", "tcgrad-2", "tcgrad-3", "tcgrad-2-2", "run-386"}));
}

// The links that last: a line added anywhere leaves the other runs' ids, and
// every id of the list is its own.
TEST(LauncherDemoPage, ALineAddedInTheMiddleLeavesTheOtherRunsIdsAsTheyWere) {
    std::string text;
    // The real list of the source tree, not a sample, so an edit of programs.txt that breaks the
    // ids fails here.
    ASSERT_TRUE(ReadFileText(vgalab_test::SourceDir() + "/programs.txt", &text));
    const ProgramsList before = ListOf(text);
    const std::vector<std::string> ids = RunIds(before.lines);
    // Guards the checks below, which would pass on an empty or nearly empty list without testing
    // anything.
    ASSERT_GT(ids.size(), 40u);
    // A set drops duplicates, so it is as large as the vector just when the ids all differ.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "two runs of one id";
    for (const std::string& id : ids) {
        // These characters mean the same in an id attribute, after "#" and after "?run=", so an id
        // needs no escaping in any of the three.
        EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos) << id;
    }
    // New runs in the middle: a new program, a program's new picture and new
    // adapter, and a run like an earlier one, which gets the next number.
    const size_t middle = before.lines.size() / 2;
    size_t at = 0;
    for (int line = 0; line < before.lines[middle].line_number - 1; ++line) at = text.find('\n', at) + 1;
    // Goes in before the middle run, so the four new runs take the indexes middle to middle + 3
    // and the former middle run follows them.
    text.insert(at, "newprog | demos | - | Esc | New.\n"
                    "viewbmp | palette | samples/chelsea-dark0.bmp | Esc | Dark.\n"
                    "tcgrad | demos | --adapter svga-gran4 | Esc | Steps.\n"
                    "viewbmp | palette | samples/astronaut.bmp | Esc | Again.\n");
    std::vector<std::string> after = RunIds(ListOf(text).lines);
    // An ASSERT, because the iterators below reach to middle + 4 and would run past the end of a
    // shorter list.
    ASSERT_EQ(after.size(), ids.size() + 4);
    // These ids rest on what programs.txt holds: a viewbmp run with astronaut.bmp in the first
    // half, and no run yet with the new picture or the new adapter. An edit of the list that
    // changes this needs other values here.
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(middle),
                                       after.begin() + static_cast<std::ptrdiff_t>(middle) + 4),
              (std::vector<std::string>{"newprog", "viewbmp-chelsea-dark0", "tcgrad-svga-gran4", "viewbmp-astronaut-2"}));
    after.erase(after.begin() + static_cast<std::ptrdiff_t>(middle), after.begin() + static_cast<std::ptrdiff_t>(middle) + 4);
    // With the new runs taken out, the rest must match in order and in value. An id built from a
    // run's position would differ for all runs after the middle.
    EXPECT_EQ(after, ids);
}

TEST(LauncherDemoPage, ASectionIsItsIdsAndALivePlayerLinksToIt) {
    DemoRun run;
    run.name = "tcgrad";
    run.id = "tcgrad-svga-32bpp";
    run.keys = "Esc";
    run.folder = "47-tcgrad";
    run.shots = {"final.png"};
    // The section is made first with live left at its defaults, which means no player, then again
    // with the same run and live filled in, so the differences come from live alone.
    const std::string still = DemoSection(vgalab_test::PageTemplates(), run);
    EXPECT_TRUE(still.starts_with("<section id=\"tcgrad-svga-32bpp\">")) << still;
    EXPECT_EQ(still.find("?run="), std::string::npos) << "no player, nothing to start";
    run.live.number = 47;
    run.live.program = "tcgrad";
    const std::string live = DemoSection(vgalab_test::PageTemplates(), run);
    // The address is built from the id and not from the number, so it keeps naming the same run
    // when lines are added above it in the list.
    EXPECT_NE(live.find("<p class=\"link\"><a href=\"?run=tcgrad-svga-32bpp\">index.html?run=tcgrad-svga-32bpp</a>"),
              std::string::npos) << live;
    // The number is written into the page as well, so an address with the number, such as ?run=47,
    // can still be matched to this run.
    EXPECT_NE(live.find("data-run=\"47\""), std::string::npos) << "?run=N still names it";
    EXPECT_NE(live.find("src=\"47-tcgrad/final.png\""), std::string::npos) << "the folders keep their names";
}

TEST(LauncherDemoPage, KeysShowAsKeyCapsRepeatsAsACount) {
    // The 2 is a key of its own here and gets a cap; a count is a number joined to its key by a
    // star, as in the next check.
    EXPECT_EQ(KeyCaps(vgalab_test::PageTemplates(), "Space x 2 Esc"), "<kbd>Space</kbd> <kbd>x</kbd> <kbd>2</kbd> <kbd>Esc</kbd>");
    EXPECT_EQ(KeyCaps(vgalab_test::PageTemplates(), "x*20 Esc"), "<kbd>x</kbd> x20 <kbd>Esc</kbd>");
    // The key "<" is escaped after the count has been split off, so "<*2" gives one cap and "x2".
    EXPECT_EQ(KeyCaps(vgalab_test::PageTemplates(), "4*30 <*2"), "<kbd>4</kbd> x30 <kbd>&lt;</kbd> x2");
    EXPECT_EQ(KeyCaps(vgalab_test::PageTemplates(), "*"), "<kbd>*</kbd>") << "a star alone is a key";
    EXPECT_EQ(KeyCaps(vgalab_test::PageTemplates(), ""), "");
    // The whole script counts as refused, so nothing is shown, not even a single cap for x.
    // KeysBeforeShot() treats "x*0 y" alike: no key was typed.
    EXPECT_EQ(KeyCaps(vgalab_test::PageTemplates(), "x*2000000"), "") << "a script the platform refuses types no key";
}

TEST(LauncherDemoPage, ARunThatReadsNoKeySaysSo) {
    DemoIndexEntry entry = Entry("00-tcgrad", "tcgrad", "", "demos", "vga");
    // Entry() has set the keys to "Esc", and they stay set: the card must go by reads_keys and not
    // by whether there are keys.
    entry.reads_keys = false;
    // Without a thumbnail the card shows the run's text in the picture's place. Its line end is
    // kept, unlike in the output of a section, where closing line ends are dropped.
    entry.thumbnail.clear();
    entry.text = "video mode error\n";
    const std::string page = DemoPage(vgalab_test::PageTemplates(), {entry}, false, "");
    EXPECT_NE(page.find("<span class=\"thumb\"><span class=\"text\">video mode error\n</span></span>"),
              std::string::npos) << page;
    EXPECT_NE(page.find("<span class=\"keys\">reads no key</span>"), std::string::npos) << page;
    DemoRun run;
    run.name = "tcgrad";
    run.keys = "Esc";
    run.folder = "00-tcgrad";
    run.reads_keys = false;
    // The section follows the same rule as the card, although it is filled from a DemoRun and not
    // from an index entry.
    EXPECT_NE(DemoSection(vgalab_test::PageTemplates(), run).find("<p>Keys: reads no key</p>"), std::string::npos) << DemoSection(vgalab_test::PageTemplates(), run);
}

TEST(LauncherDemoPage, ALonePixelIsShownEnlargedAroundIt) {
    DemoIndexEntry entry = Entry("00-svgapix", "svgapix", "", "demos");
    // Half a pixel is added to reach the middle: 320.5 of 640 is 50.0781 percent and 240.5 of 480
    // is 50.1042. The zoom is the width over the 12 pixels shown, 640 / 12 = 53.3, cut to 53.
    entry.spot = PixelSpot{.x = 320, .y = 240, .width = 640, .height = 480};
    const std::string page = DemoPage(vgalab_test::PageTemplates(), {entry}, false, "");
    // The pixel's middle in percent of the picture, and 12 pixels across the inset.
    EXPECT_NE(page.find("<span class=\"inset\" style=\"--x:50.0781%;--y:50.1042%;--zoom:53\">"
                        "<img src=\"00-svgapix/000.png\" alt=\"\" loading=\"lazy\"></span>"),
              std::string::npos)
        << page;
}

TEST(LauncherDemoPage, FoldersAreNumberedAndShotsComeInOrderWithTheFinalLast) {
    // The number is padded to two digits, so the folders sort by name in the order of the runs as
    // long as there are no more than 100.
    EXPECT_EQ(DemoFolderName(0, "viewbmp"), "00-viewbmp");
    EXPECT_EQ(DemoFolderName(15, "adapthr"), "15-adapthr");
    const std::filesystem::path dir = vgalab_test::TempDir();
    // Made out of order, and with two names that are no shots: notes.txt is no picture, and x.png
    // is neither a number nor final.
    for (const char* file : {"final.png", "010.png", "002.png", "000.png", "notes.txt", "x.png"}) {
        std::ofstream{dir / file};
    }
    EXPECT_EQ(ShotFiles(dir), (std::vector<std::string>{"000.png", "002.png", "010.png", "final.png"}));
    // A run that left no folder has no shots: the result is an empty list and not an exception
    // from the directory iterator.
    EXPECT_TRUE(ShotFiles(dir / "none").empty());
}

}  // namespace
}  // namespace launcher

namespace launcher {
namespace {

namespace fs = std::filesystem;

// One change to a good copy of the page's files and the error it must give. The cases are filled
// by position, so the order of the fields matters.
struct BrokenTemplate {
    const char* name;
    const char* file;          // the file of gallery/page/ changed
    // No value is not the same as an empty text: the first removes the file, the second would
    // leave an empty one, which can still be read.
    std::optional<std::string> text;  // its text; none: the file is missing
    std::string said;          // what the error says after the file's path
};

void PrintTo(const BrokenTemplate& c, std::ostream* os) { *os << c.name; }

class PageTemplatesRead : public testing::TestWithParam<BrokenTemplate> {};

// A page folder edited wrong is said with the file at fault, before the demo runs anything.
TEST_P(PageTemplatesRead, ABrokenFileIsSaidByName) {
    const fs::path source = vgalab_test::TempDir();
    // The folder is made with its parents first, since fs::copy() creates just the last level of
    // its target.
    fs::create_directories(source / kPageFilesFolder);
    // Without options this copies the files right in the folder and not those of subfolders. The
    // source tree stays untouched, and the copy is complete until the case changes one file in it.
    fs::copy(fs::path(vgalab_test::SourceDir()) / kPageFilesFolder, source / kPageFilesFolder);
    const fs::path file = source / kPageFilesFolder / GetParam().file;
    if (GetParam().text) {
        std::ofstream(file, std::ios::binary) << *GetParam().text;
    } else {
        fs::remove(file);
    }
    PageTemplates templates;
    std::string error;
    EXPECT_FALSE(ReadPageTemplates(source, &templates, &error));
    // The whole message is compared, path included, so the file at fault has to be the one named.
    // A missing file gives "cannot read PATH", a broken one "PATH: " and the reason.
    EXPECT_EQ(error, GetParam().text ? file.string() + ": " + GetParam().said : "cannot read " + file.string());
}

// The positions count from the start of the file to the tag's opening braces: "{{#shots}}" stands
// at 0, and "{{/name}}" at 4, after the four characters of "</a>". The names become parts of test
// names, so they may hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Gallery, PageTemplatesRead,
    testing::Values(BrokenTemplate{"AMissingStyleSheet", "gallery.css", std::nullopt, ""},
                    BrokenTemplate{"AMissingSection", "section.html", std::nullopt, ""},
                    BrokenTemplate{"AnUnclosedSection", "section.html", "{{#shots}}<p>", "Unclosed section \"shots\" at 0"},
                    BrokenTemplate{"AnUnopenedSection", "card.html", "</a>{{/name}}",
                                   "Unopened section \"name\" at 4"}),
    [](const testing::TestParamInfo<BrokenTemplate>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace launcher
