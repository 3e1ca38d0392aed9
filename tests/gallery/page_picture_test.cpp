// The picture of the demo page's top: the digest of what it shows, the note
// it carries, Chromium's screenshot of a small page, and the docs' picture
// against the page the demo writes now.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gallery/demo_page.h"
#include "gallery/page_picture.h"
#include "launcher/exit_codes.h"
#include "platform/outputs/png.h"
#include "tests/gallery/templates.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The command that the failure messages of the docs' picture tell the reader to run.
constexpr const char* kRemake = "./vgalab demo --screenshot docs/demo_page.png";

// A small picture of a few colours: each pixel's colour from its place.
pc::Picture Thumbnail(int seed, bool indexed = true) {
    // The picture is built with a palette in either case. The seed moves both the colours and the
    // pattern, so pictures of different seeds differ.
    pc::Picture picture;
    picture.width = 8;
    picture.height = 6;
    picture.indexed = true;
    // Only four palette entries are set, as the pixels use 0 to 3. Entry 2 with seed 1 is red 81,
    // green 140, blue 3. The largest seed used here, 39, gives red 159 and blue 117 at most, still
    // within a byte.
    for (int i = 0; i < 4; ++i) {
        picture.palette[i][0] = static_cast<uint8_t>(40 * i + seed);
        picture.palette[i][1] = static_cast<uint8_t>(200 - 30 * i);
        picture.palette[i][2] = static_cast<uint8_t>(seed * 3);
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(static_cast<uint8_t>((x + y + seed) % 4));
    }
    // The conversion reads the palette picture, so it has to run before the flag and the pixels
    // change, and into a buffer of its own. The 48 indexes become 144 bytes that show the same
    // colours.
    if (!indexed) {
        std::vector<uint8_t> rgb;
        pc::PictureToRgb(picture, rgb);
        picture.indexed = false;
        picture.pixels = rgb;
    }
    return picture;
}

// A page as the demo writes it, in parts a case can change: two folders of
// runs, so that a picture of its first three items (the first heading, two
// cards) leaves a heading and a card below it.
struct PageParts {
    // The order counts: a heading is written where the group changes.
    std::vector<DemoIndexEntry> index;
    std::map<std::string, pc::Picture> thumbnails;  // by their place beside the page
    bool live = true;
    std::string sections;
    // Applied to the finished page as it is written, for changes that no other part can make; by
    // default it changes nothing.
    std::function<std::string(std::string)> edit = [](std::string html) { return html; };
    std::function<std::string(std::string)> edit_style = [](std::string style) { return style; };

    PageParts() {
        const auto entry = [](const std::string& folder, const std::string& name, const std::string& group) {
            DemoIndexEntry e;
            e.id = name;
            e.folder = folder;
            e.name = name;
            e.group = group;
            e.caption = "What " + name + " shows.";
            e.keys = "x Esc";
            // The same path is the key in thumbnails, and Write puts the picture there, so the
            // page's link to it holds.
            e.thumbnail = folder + "/final.png";
            return e;
        };
        index = {entry("00-viewbmp", "viewbmp", "palette"), entry("01-thresh", "thresh", "palette"),
                 entry("02-median", "median", "filters")};
        for (size_t i = 0; i < index.size(); ++i) thumbnails[index[i].thumbnail] = Thumbnail(static_cast<int>(i));
        // The sections are made once, from the index as it is now. A case that changes a caption
        // or a key in the index later leaves them as they are, so it changes the cards alone.
        for (const DemoIndexEntry& e : index) {
            DemoRun run;
            run.name = e.name;
            run.caption = e.caption;
            run.id = e.id;
            run.folder = e.folder;
            run.shots = {"final.png"};
            sections += DemoSection(vgalab_test::PageTemplates(), run);
        }
    }

    // Writes the thumbnails, the page and its style sheet into dir and returns the page's path.
    // The folder itself is made on the way to the first thumbnail, so a dir that does not exist
    // yet needs at least one.
    fs::path Write(const fs::path& dir) const {
        for (const auto& [place, picture] : thumbnails) {
            std::string error;
            fs::create_directories((dir / place).parent_path());
            // EXPECT and not ASSERT: the latter returns without a value, which a function with a
            // result does not allow.
            EXPECT_TRUE(pc::WritePng(picture, (dir / place).string(), &error)) << error;
        }
        const std::string html = DemoPage(vgalab_test::PageTemplates(), index, live, sections);
        std::ofstream(dir / "index.html", std::ios::binary) << edit(html);
        std::ofstream(dir / kPageStyleSheet, std::ios::binary) << edit_style(vgalab_test::PageTemplates().style);
        return dir / "index.html";
    }
};

// The items of the page's top that its picture shows.
constexpr int kShownItems = 3;

PageTop TopOf(const PageParts& parts) {
    // Stays as it was made if the page cannot be read; the EXPECT has then already failed the
    // test.
    PageTop top;
    std::string error;
    EXPECT_TRUE(PageTopOf(parts.Write(vgalab_test::TempDir()), kShownItems, &top, &error)) << error;
    return top;
}

TEST(PagePicture, TheIndexItemsAreTheHeadingsAndCardsInOrder) {
    const PageParts parts;
    const std::vector<std::string> items = IndexItems(DemoPage(vgalab_test::PageTemplates(), parts.index, true, ""));
    // Two headings and three cards. The checks below index into the list, so a wrong count stops
    // the test here.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], "<h2 class=\"group\">palette/</h2>");
    EXPECT_TRUE(items[1].starts_with("<a class=\"card\" href=\"#viewbmp\">")) << items[1];
    EXPECT_TRUE(items[1].ends_with("</a>")) << items[1];
    EXPECT_NE(items[2].find("thresh"), std::string::npos) << items[2];
    EXPECT_EQ(items[3], "<h2 class=\"group\">filters/</h2>");
    EXPECT_NE(items[4].find("median"), std::string::npos) << items[4];
    EXPECT_TRUE(IndexItems(DemoPage(vgalab_test::PageTemplates(), {}, true, "")).empty());
    EXPECT_TRUE(IndexItems("").empty());
}

// One change to a page and whether the picture must notice it. The change is made to the parts
// before they are written, so it reaches the digest only by way of the files.
struct PageChange {
    const char* name;
    std::function<void(PageParts*)> change;
    bool shows;  // whether the picture of the first three items shows the change
};

class PageTopDigest : public testing::TestWithParam<PageChange> {};

TEST_P(PageTopDigest, ChangesWithWhatThePictureShowsOnly) {
    // Both start out equal, so a difference in the digests can only come from the change. Flipping
    // the lowest bit of pixel 5 keeps it within the four colours: in 01-thresh it was (5 + 0 + 1)
    // % 4 = 2 and becomes 3.
    const PageParts before;
    PageParts after;
    GetParam().change(&after);
    const PageTop old_top = TopOf(before), new_top = TopOf(after);
    EXPECT_EQ(old_top.items, kShownItems);
    EXPECT_EQ(new_top.digest.size(), 16u);
    if (GetParam().shows) {
        // A digest that missed a visible change would let an outdated picture pass.
        EXPECT_NE(new_top, old_top);
    } else {
        // A digest that moved here would ask for a new picture that looks the same. It therefore
        // goes by the colours shown, not by how the file stores them: the same thumbnail as RGB
        // gives an equal top.
        EXPECT_EQ(new_top, old_top);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PagePicture, PageTopDigest,
    testing::Values(
        PageChange{"ACaptionShown", [](PageParts* p) { p->index[1].caption = "Another caption."; }, true},
        PageChange{"AKeyShown", [](PageParts* p) { p->index[0].keys = "Esc"; }, true},
        PageChange{"APixelShown", [](PageParts* p) { p->thumbnails["01-thresh/final.png"].pixels[5] ^= 1; }, true},
        PageChange{"TheIntroWithoutPlayers", [](PageParts* p) { p->live = false; }, true},
        PageChange{"TheStyle",
                   [](PageParts* p) {
                       p->edit_style = [](std::string style) {
                           // The pattern is 16 characters long, the count that replace takes out.
                           // If the style no longer has it, the style comes back unchanged and the
                           // case fails, since its digest was to differ.
                           const size_t at = style.find("max-width:1340px");
                           return at == std::string::npos ? style : style.replace(at, 16, "max-width:1200px");
                       };
                   },
                   true},
        PageChange{"ACaptionBelow", [](PageParts* p) { p->index[2].caption = "Another caption."; }, false},
        PageChange{"APixelBelow", [](PageParts* p) { p->thumbnails["02-median/final.png"].pixels[5] ^= 1; }, false},
        PageChange{"TheSamePixelsAsRgb",
                   [](PageParts* p) { p->thumbnails["00-viewbmp/final.png"] = Thumbnail(0, false); }, false},
        PageChange{"TheSections", [](PageParts* p) { p->sections = "<section id=\"00-viewbmp\"></section>\n"; }, false},
        PageChange{"AScriptInTheHead",
                   [](PageParts* p) {
                       // The 7 characters of the closing tag are put back after the script, so the
                       // head gains a script and loses nothing.
                       p->edit = [](std::string html) {
                           return html.replace(html.find("</head>"), 7, "<script>var players;</script></head>");
                       };
                   },
                   false}),
    [](const testing::TestParamInfo<PageChange>& tested) { return std::string(tested.param.name); });

TEST(PagePicture, APageWithFewerItemsThanThePictureShowsIsAnError) {
    const fs::path page = PageParts().Write(vgalab_test::TempDir());
    PageTop top;
    std::string error;
    // The page has exactly five items, two headings and three cards, so five is the largest count
    // it can answer for and six the first that fails.
    EXPECT_TRUE(PageTopOf(page, 5, &top, &error)) << error;
    EXPECT_FALSE(PageTopOf(page, 6, &top, &error));
    EXPECT_NE(error.find("its index has 5 items, not the 6 the picture shows"), std::string::npos) << error;
    EXPECT_FALSE(PageTopOf(page.parent_path() / "missing.html", 1, &top, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(PagePicture, TheNoteReadsBackAndNothingElseReadsAsOne) {
    const PageTop top{.items = 21, .digest = "907880b6435217ae"};
    EXPECT_EQ(PageNoteText(top), "items 21 digest 907880b6435217ae");
    EXPECT_EQ(ParsePageNote(PageNoteText(top)), top);
    // The number must be there, without a sign and not too long, and the digest must be exactly 16
    // lower-case hex digits: 15, 17 and capitals are all refused. So is anything after it, even a
    // line end.
    for (const char* text : {"", "items 21", "items  digest 907880b6435217ae", "items x1 digest 907880b6435217ae",
                             "items 21 digest 907880B6435217AE", "items 21 digest 907880b6435217a",
                             "items 21 digest 907880b6435217ae0", "items -1 digest 907880b6435217ae",
                             "items 21 digest 907880b6435217ae\n", "items 9999999 digest 907880b6435217ae"}) {
        EXPECT_FALSE(ParsePageNote(text).has_value()) << text;
    }
}

// RGB of a few colours, as a screenshot of flat colours is.
std::vector<uint8_t> FlatColours(int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks 4 pixels wide and 3 high, in five shades from 0 to 240. At x = 9, y = 4 the
            // sum is 2 + 1 = 3, which gives shade 180 and green 75.
            const uint8_t shade = static_cast<uint8_t>((x / 4 + y / 3) % 5 * 60);
            rgb.insert(rgb.end(), {shade, static_cast<uint8_t>(255 - shade), 30});
        }
    }
    return rgb;
}

TEST(PagePicture, ThePictureKeepsItsPixelsAndCarriesTheNote) {
    const fs::path dir = vgalab_test::TempDir();
    const PageTop top{.items = 3, .digest = "0123456789abcdef"};
    const std::vector<uint8_t> rgb = FlatColours(40, 30);
    std::string error;
    ASSERT_TRUE(WritePagePicture(rgb, 40, 30, top, dir / "page.png", &error)) << error;
    EXPECT_EQ(ReadPageNote(dir / "page.png"), top);
    // Five colours: the 256 of the picture hold them exactly.
    pc::Picture back;
    ASSERT_TRUE(pc::ReadPng((dir / "page.png").string(), &back, &error)) << error;
    // It went in as RGB and comes back with a palette. With more than 256 colours the exact
    // comparison below could not hold, which is why the test's picture has few.
    EXPECT_TRUE(back.indexed);
    std::vector<uint8_t> back_rgb;
    pc::PictureToRgb(back, back_rgb);
    EXPECT_EQ(back_rgb, rgb);
    // Written whole: nothing else beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // The buffer holds 40 * 30 * 3 = 3600 bytes, while 40 by 29 needs 3480: a size that does not
    // fit the pixels is refused.
    EXPECT_FALSE(WritePagePicture(rgb, 40, 29, top, dir / "short.png", &error));
    // The folder of the picture is not made for the caller; a missing one is an error.
    EXPECT_FALSE(WritePagePicture(rgb, 40, 30, top, dir / "no-such-folder" / "page.png", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(PagePicture, APictureWithoutANoteOrNoPictureAtAllHasNone) {
    const fs::path dir = vgalab_test::TempDir();
    std::string error;
    // A sound PNG written without a note: having none is not the same as being unreadable, but the
    // answer is equally empty.
    ASSERT_TRUE(pc::WritePng(Thumbnail(1), (dir / "shot.png").string(), &error)) << error;
    EXPECT_FALSE(ReadPageNote(dir / "shot.png").has_value());
    ASSERT_TRUE(WritePagePicture(FlatColours(40, 30), 40, 30, {.items = 3, .digest = "0123456789abcdef"},
                                 dir / "page.png", &error))
        << error;
    const std::vector<uint8_t> whole = vgalab_test::ReadFile((dir / "page.png").string());
    const std::vector<uint8_t> text_chunk = {'t', 'E', 'X', 't'};
    // A PNG chunk is a length of four bytes, a type of four, the data and a checksum. This finds
    // the type, so the chunk itself begins at note - 4, and note + 10 lies six bytes into its
    // data.
    const size_t note = static_cast<size_t>(
        std::search(whole.begin(), whole.end(), text_chunk.begin(), text_chunk.end()) - whole.begin());
    // search returns the end if there is no such chunk; the cuts below would then mean nothing.
    ASSERT_LT(note, whole.size());
    // Only a signature, cut off before its note, and in the middle of it.
    for (const size_t kept : {size_t{8}, note - 4, note + 10}) {
        vgalab_test::WriteFile(dir.string(), "cut.png", std::vector<uint8_t>(whole.begin(), whole.begin() + kept));
        EXPECT_FALSE(ReadPageNote(dir / "cut.png").has_value()) << kept;
    }
    // A chunk that claims more than any file holds.
    std::vector<uint8_t> huge(whole.begin(), whole.begin() + 33);
    huge.insert(huge.end(), {0x7f, 0xff, 0xff, 0xff, 't', 'E', 'X', 't'});
    vgalab_test::WriteFile(dir.string(), "huge.png", huge);
    EXPECT_FALSE(ReadPageNote(dir / "huge.png").has_value());
    // Longer than a signature, so it is the content that is refused and not the size.
    vgalab_test::WriteFile(dir.string(), "text.png", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', '\n'});
    EXPECT_FALSE(ReadPageNote(dir / "text.png").has_value());
    EXPECT_FALSE(ReadPageNote(dir / "missing.png").has_value());
}

TEST(PagePicture, ChromiumsCountIsReadFromThePrintedPage) {
    const std::string page = "<!doctype html><html><body><nav></nav></body></html>\n";
    std::string measuring, error;
    ASSERT_TRUE(MeasuringPage(vgalab_test::SourceDir(), page, &measuring, &error)) << error;
    EXPECT_EQ(measuring.rfind(page, 0), 0u);  // the page unchanged in front
    EXPECT_NE(measuring.find(std::to_string(kPagePictureHeight)), std::string::npos);
    // Neither value can come from a report, so the checks below show that both were set.
    int shown = -1, total = -1;
    EXPECT_TRUE(ParseMeasurement("<body><pre id=\"vgalab-page-top\">items 21 of 62</pre></body>", &shown, &total));
    EXPECT_EQ(shown, 21);
    EXPECT_EQ(total, 62);
    // Refused are a page without a report, more items shown than there are, a count left out, and
    // a report whose closing tag never came.
    for (const char* printed : {"<body></body>", "<pre id=\"vgalab-page-top\">items 63 of 62</pre>",
                                "<pre id=\"vgalab-page-top\">items of 62</pre>",
                                "<pre id=\"vgalab-page-top\">items 21 of 62"}) {
        EXPECT_FALSE(ParseMeasurement(printed, &shown, &total)) << printed;
    }
}

TEST(PagePicture, APageWithoutPlayersIsNotShot) {
    const std::string dir = vgalab_test::TempDir();
    vgalab_test::RunOptions options;
    // A folder that is not there, so the launcher finds no browser build.
    options.env["VGALAB_WEB_BUILD_DIR"] = dir + "/no-web-build";
    const vgalab_test::RunResult run = vgalab_test::RunProgram(
        "vgalab-launcher", {"demo", "--no-build", "--out", dir + "/demo", "--screenshot", dir + "/page.png"}, options);
    EXPECT_EQ(run.exit_code, kBuildFailedExitCode) << run.err;
    EXPECT_NE(run.err.find("vgalab demo --screenshot: no browser build in " + dir + "/no-web-build"),
              std::string::npos)
        << run.err;
    // The refusal comes before anything is written: neither the demo's folder nor the picture
    // exists.
    EXPECT_FALSE(fs::exists(dir + "/demo"));
    EXPECT_FALSE(fs::exists(dir + "/page.png"));
}

// The build folder is the one that holds the folder of the built programs.
Workbench ThisBuild() {
    return {.source_dir = vgalab_test::SourceDir(), .build_dir = fs::path(vgalab_test::BinDir()).parent_path()};
}

TEST(PagePicture, ChromiumShootsTheTopOfThePageAtTheWindowsSize) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no Chromium (./vgalab test installs it)";
    // Enough cards that the last ones fall below the picture.
    PageParts parts;
    // 37 more cards, copies of the median one and so under the same heading: with the first three
    // that makes 40 cards and two headings, 42 items. Each has a folder, an id and a picture of
    // its own.
    for (int i = 3; i < 40; ++i) {
        DemoIndexEntry more = parts.index[2];
        more.folder = DemoFolderName(i, "median");
        more.id = "median-" + std::to_string(i);
        more.thumbnail = more.folder + "/final.png";
        parts.thumbnails[more.thumbnail] = Thumbnail(i);
        parts.index.push_back(more);
    }
    const fs::path dir = vgalab_test::TempDir();
    // The page has a folder to itself and its picture goes beside that folder, so the count at the
    // end sees only what belongs to the page.
    const fs::path page = parts.Write(dir / "page");
    ASSERT_EQ(TakePagePicture(ThisBuild(), page, dir / "top.png"), 0);
    pc::Picture picture;
    std::string error;
    ASSERT_TRUE(pc::ReadPng((dir / "top.png").string(), &picture, &error)) << error;
    EXPECT_EQ(picture.width, kPagePictureWidth);
    EXPECT_EQ(picture.height, kPagePictureHeight);
    const std::optional<PageTop> top = ReadPageNote(dir / "top.png");
    ASSERT_TRUE(top.has_value());
    // The first heading and a row of cards at least; not the last card.
    EXPECT_GE(top->items, 2);
    EXPECT_LT(top->items, static_cast<int>(IndexItems(vgalab_test::ReadText(page.string())).size()));
    PageTop expected;
    // How many items fit is Chromium's to say, so the expected digest is worked out for the count
    // in the note.
    ASSERT_TRUE(PageTopOf(page, top->items, &expected, &error)) << error;
    EXPECT_EQ(*top, expected);
    // Nothing of the run left beside the page: the page, its style sheet and the runs' folders.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "page"), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(parts.index.size() + 2));
}

// The picture the README and docs/gallery.md show is of the page the demo
// writes now: its note against the top of a page written afresh. The page
// is the live one; the players' files are only copied, so empty ones stand
// in for the browser build.
TEST(DocsPagePicture, ShowsThePageTheDemoWritesNow) {
    const fs::path picture = fs::path(vgalab_test::SourceDir()) / kDocsPagePicture;
    const std::optional<PageTop> shown = ReadPageNote(picture);
    // The count in the note is needed below, so without a note there is nothing to compare.
    ASSERT_TRUE(shown.has_value()) << picture << " carries no note of what it shows: remake it with " << kRemake;
    const std::string dir = vgalab_test::TempDir();
    fs::create_directories(dir + "/web");
    vgalab_test::WriteFile(dir + "/web", "vgalab.js", {});
    vgalab_test::WriteFile(dir + "/web", "vgalab.wasm", {});
    vgalab_test::WriteFile(dir + "/web", "vgalab-import.js", {});
    vgalab_test::RunOptions options;
    options.env["VGALAB_WEB_BUILD_DIR"] = dir + "/web";
    // The demo is written by the launcher itself into a fresh folder, so the comparison takes in
    // the real index, style sheet and thumbnails.
    const vgalab_test::RunResult demo =
        vgalab_test::RunProgram("vgalab-launcher", {"demo", "--no-build", "--out", dir + "/demo"}, options);
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
    PageTop now;
    std::string error;
    // The same number of items as the picture shows: changes further down the page do not call for
    // a new one.
    ASSERT_TRUE(PageTopOf(dir + "/demo/index.html", shown->items, &now, &error))
        << error << ": remake the picture with " << kRemake;
    EXPECT_EQ(now, *shown) << kDocsPagePicture << " shows another top of the demo page than the one it writes now ("
                           << PageNoteText(*shown) << ", now " << PageNoteText(now) << "): remake it with " << kRemake;
}

}  // namespace
}  // namespace launcher
