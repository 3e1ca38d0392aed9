// The live part of the demo page: each section's player, and the files it
// needs beside the page.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "gallery/demo_page.h"
#include "gallery/live_page.h"
#include "tests/gallery/templates.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The scripts of the page's folder, by name.
std::vector<std::string> PageScripts() {
    std::vector<std::string> scripts;
    // The iterator does not go down into subfolders, and extension() looks at the last dot only,
    // so a name such as "a.min.js" would count as a script too.
    for (const fs::directory_entry& entry : fs::directory_iterator(vgalab_test::SourceDir() + "/gallery/page")) {
        if (entry.path().extension() == ".js") scripts.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order; sorted, the loops over these names report in the same
    // order on each run.
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}


// The name ends up in the test's own name, so it takes only letters, digits and underscores and
// must be unique in the suite. The bytes may hold zeros, but such a case has to give its length: a
// plain literal would end at the first zero.
struct Base64Case {
    const char* name;
    std::string bytes, text;
};

class LiveBase64 : public testing::TestWithParam<Base64Case> {};

// Six bits make one character. "f" is 01100110: 011001 is 25, Z, and the last two bits filled up
// with zeros are 100000, 32, g; two "=" complete the group of four. In HighBits, ff fe 00 splits
// into 63, 63, 56, 0, which is "//4A"; a byte widened with its sign would spoil these.
TEST_P(LiveBase64, EncodesAsTheStandardDoes) { EXPECT_EQ(Base64(GetParam().bytes), GetParam().text); }

// The standard's own examples, and bytes with the top bits set.
INSTANTIATE_TEST_SUITE_P(Cases, LiveBase64,
                         testing::Values(Base64Case{"Empty", "", ""}, Base64Case{"OneByte", "f", "Zg=="},
                                         Base64Case{"TwoBytes", "fo", "Zm8="}, Base64Case{"ThreeBytes", "foo", "Zm9v"},
                                         Base64Case{"FourBytes", "foob", "Zm9vYg=="},
                                         Base64Case{"SixBytes", "foobar", "Zm9vYmFy"},
                                         Base64Case{"HighBits", std::string("\xff\xfe\x00\x80", 4), "//4AgA=="}),
                         [](const testing::TestParamInfo<Base64Case>& c) { return std::string(c.param.name); });

// A run with a picture. The ampersand and the spaces in the picture's path show what the player
// escapes in an attribute and what it leaves. No adapter and no arguments are set, so the player's
// text has no attribute for them.
LiveRun Viewer() {
    LiveRun run;
    run.number = 20;
    run.program = "bmp256";
    run.picture = "samples/coffee & cream.bmp";
    run.picture_as_file = true;
    run.seed = "1";
    run.keys = "x*2 Esc";
    // The caps name each key once, while the key script may repeat one: "x*2" types x twice but
    // needs a single cap.
    run.caps = {"x", "Esc"};
    run.usage = "bmp256";
    run.sample = "-";
    run.source = "viewers/bmp256.cpp";
    return run;
}

TEST(LivePlayer, CarriesItsRunForThePlayerAndStartsWithTheLastPicture) {
    // The whole text is compared, spaces and line ends included, so a change to the player's
    // template has to be made here as well. The size limit stands in it twice and both must agree:
    // 16777216 bytes is 16 * 1024 * 1024, the 16 MiB of the status line. With a poster given, the
    // canvas and the console both start hidden.
    EXPECT_EQ(LivePlayer(vgalab_test::PageTemplates(), Viewer(), "20-bmp256/000.png", "bmp256: last picture"),
              "<div class=\"player\" tabindex=\"0\" data-run=\"20\" data-program=\"bmp256\""
              " data-picture=\"samples/coffee &amp; cream.bmp\" data-picture-as=\"file\" data-form=\"8bit\""
              " data-max-picture-bytes=\"16777216\" data-seed=\"1\""
              " data-keys=\"x*2 Esc\" data-usage=\"bmp256\" data-sample=\"-\">\n"
              "<div class=\"screen\"><img class=\"poster\" src=\"20-bmp256/000.png\" alt=\"bmp256: last picture\""
              " loading=\"lazy\"><canvas width=\"320\" height=\"200\" hidden></canvas><pre class=\"console\" hidden>"
              "</pre></div>\n"
              "<div class=\"controls\"><button class=\"play\" type=\"button\">Play</button> "
              "<button class=\"script\" type=\"button\">Type the keys</button> "
              "<button class=\"stop\" type=\"button\" disabled>Stop</button> "
              "<button class=\"inspect\" type=\"button\" aria-pressed=\"false\">Inspect</button> "
              "<label class=\"file\">Your picture <input type=\"file\""
              " accept=\".bmp,.png,.jpg,.jpeg,image/bmp,image/png,image/jpeg\"></label></div>\n"
              "<p class=\"status\">Press Play, then <span class=\"by-keyboard\">type on the picture</span>"
              "<span class=\"by-touch\">tap the keys below</span>; or drop a picture of your own on it"
              " (PNG, JPEG or BMP, up to 16 MiB).</p>\n"
              "<p class=\"leave\">Every key on the picture goes to the program, Tab too: Ctrl+] leaves the player,"
              " Ctrl+Shift+] goes back before it; on its buttons Tab moves on.</p>\n"
              "<p class=\"picture-note\" hidden><span class=\"account\"></span> "
              "<button class=\"other-way\" type=\"button\"></button></p>\n"
              "<details class=\"caps\"><summary>Keys on screen</summary>"
              "<div class=\"keypad\" role=\"group\" aria-label=\"The program's keys\">"
              "<button type=\"button\" data-key=\"x\">x</button><button type=\"button\" data-key=\"Esc\">Esc</button></div>\n"
              "<label class=\"typed\">Other keys <input type=\"text\" autocomplete=\"off\" autocapitalize=\"off\""
              " autocorrect=\"off\" spellcheck=\"false\" enterkeyhint=\"enter\"></label></details>\n"
              "<details class=\"source\" data-source=\"viewers/bmp256.cpp\"><summary>Source: viewers/bmp256.cpp</summary>"
              "<pre class=\"source-text\"></pre></details>\n</div>\n");
}

// A cap for each key the program takes, in their order, by their key-script names.
TEST(LivePlayer, HasACapForEachKeyOfItsProgram) {
    LiveRun run = Viewer();
    // One cap that HTML must escape and two keys with names longer than one character.
    run.caps = {"1", "&", "Space", "Esc"};
    const std::string player = LivePlayer(vgalab_test::PageTemplates(), run, "", "");
    std::vector<std::string> caps;
    // Collects the value of each data-key attribute in page order. The pattern ends in =" so that
    // the player's data-keys attribute does not match, and it is 10 characters long, which is the
    // step to the value's first character. Searching on from at + 1 moves past the match just
    // read.
    for (size_t at = player.find("data-key=\""); at != std::string::npos; at = player.find("data-key=\"", at + 1)) {
        const size_t from = at + 10;
        caps.push_back(player.substr(from, player.find('"', from) - from));
    }
    // The text is read raw, not as a browser would parse it, so the ampersand is still in its
    // escaped form.
    EXPECT_EQ(caps, (std::vector<std::string>{"1", "&amp;", "Space", "Esc"})) << player;
}

TEST(LivePlayer, ArgumentsGoOneALineAndARunWithoutPictureHasNoFileButton) {
    LiveRun run;
    run.number = 52;
    run.program = "tcgrad";
    run.adapter = "vga";
    // The second argument has a space in it: with a line end as the separator it stays one
    // argument.
    run.args = {"one", "two words"};
    const std::string player = LivePlayer(vgalab_test::PageTemplates(), run, "", "");
    EXPECT_NE(player.find(" data-args=\"one\ntwo words\""), std::string::npos) << player;
    EXPECT_NE(player.find(" data-adapter=\"vga\""), std::string::npos) << player;
    // This also rules out data-picture-as, which begins the same way.
    EXPECT_EQ(player.find("data-picture"), std::string::npos) << player;
    EXPECT_EQ(player.find("type=\"file\""), std::string::npos) << player;
    // No picture to show before it plays: the text screen is the monitor.
    EXPECT_EQ(player.find("poster"), std::string::npos) << player;
    // The console has no hidden attribute here, unlike in a player that starts with a poster.
    EXPECT_NE(player.find("<pre class=\"console\"></pre>"), std::string::npos) << player;
}

TEST(LiveFiles, TheModuleItsBytesThePlayerAndTheSamplesAsScripts) {
    const fs::path build = vgalab_test::TempDir();
    // The stream is a temporary, closed at the end of its statement, so the file is complete on
    // disk before WriteLiveFiles reads it.
    std::ofstream(build / "vgalab.js") << "var VgalabModule;\n";
    // The length is given because the first byte is zero; without it the string would be empty.
    std::ofstream(build / "vgalab.wasm", std::ios::binary) << std::string("\0asm", 4);
    std::ofstream(build / "vgalab-import.js") << "var VgalabImportModule;\n";
    const fs::path out = vgalab_test::TempDir();
    std::string error;
    // The two lists are the samples and the program sources to write as scripts, by their paths in
    // the source folder. The test stops here on failure, as the checks below read what this call
    // wrote.
    ASSERT_TRUE(WriteLiveFiles(out, build, vgalab_test::SourceDir(), {"samples/camera.bmp"}, {"palette/thresh.cpp"},
                               &error))
        << error;
    const std::string web = (out / "web").string();
    EXPECT_EQ(vgalab_test::ReadText(web + "/vgalab.js"), "var VgalabModule;\n");
    // The module's bytes become a string in a script, which a script tag can load. 00 61 73 splits
    // into 0, 6, 5, 51, "AGFz", and the single 6d that is left gives "bQ==".
    EXPECT_EQ(vgalab_test::ReadText(web + "/vgalab-wasm.js"), "window.VGALAB_WASM = \"AGFzbQ==\";\n");
    // The importer, its script and its module each as it is.
    EXPECT_EQ(vgalab_test::ReadText(web + "/import_picture.js"),
              vgalab_test::ReadText(vgalab_test::SourceDir() + "/web/import_picture.js"));
    EXPECT_EQ(vgalab_test::ReadText(web + "/vgalab-import.js"), "var VgalabImportModule;\n");
    // Every script of the page's folder, as it is there.
    for (const std::string& script : PageScripts()) {
        // With no scripts in the folder this loop would check nothing; the test of the head
        // asserts that there are at least two.
        EXPECT_EQ(vgalab_test::ReadText(web + "/" + script),
                  vgalab_test::ReadText(vgalab_test::SourceDir() + "/gallery/page/" + script))
            << script;
    }
    // A script of its own per sample, at the sample's path: the page adds the one a player needs.
    EXPECT_FALSE(fs::exists(web + "/samples.js"));
    // The first line of the script keeps an object that is already there, so several samples can
    // load in whatever order without one wiping out another. The expected text is made with Base64
    // itself, whose results the LiveBase64 cases pin down.
    EXPECT_EQ(vgalab_test::ReadText(web + "/samples/camera.bmp.js"),
              "window.VGALAB_SAMPLES = window.VGALAB_SAMPLES || {};\nwindow.VGALAB_SAMPLES[\"samples/camera.bmp\"] = \"" +
                  Base64(vgalab_test::ReadText(vgalab_test::Sample("camera.bmp"))) + "\";\n");
    // And per program's source, under sources/: the page adds it when its Source panel opens.
    EXPECT_EQ(vgalab_test::ReadText(web + "/sources/palette/thresh.cpp.js"),
              "window.VGALAB_SOURCES = window.VGALAB_SOURCES || {};\nwindow.VGALAB_SOURCES[\"palette/thresh.cpp\"] = \"" +
                  Base64(vgalab_test::ReadText(vgalab_test::SourceDir() + "/palette/thresh.cpp")) + "\";\n");
}

// Plain scripts, run in the head in the template's order, each script of the
// page's folder once; the module's (the time controls' with it), the samples'
// and the panels' are none of them: the page's scripts add those after the
// first paint, or when a player needs them.
TEST(LiveHeadScripts, ThePageScriptsInTheHeadAndNeitherTheModuleNorTheSamples) {
    // A live page with no runs and no sections, so the script tags found in it come from the
    // page's own template.
    const std::string page = DemoPage(vgalab_test::PageTemplates(), {}, true, "");
    // The pattern holds the name from "web/" to the closing quote, so a script whose name merely
    // ends or begins like another's is not taken for it.
    const auto at = [&](const std::string& script) { return page.find("<script src=\"web/" + script + "\""); };
    // The scripts of the page's folder that the head leaves out. A new one of that kind belongs
    // both here and in the list below: here it is excused from the head, there it is checked to be
    // absent.
    const std::vector<std::string> added_later = {"time.js", "inspector_trace.js", "source.js"};
    for (const char* loaded_later : {"vgalab.js", "vgalab-wasm.js", "samples.js", "time.js", "inspector_trace.js",
                                     "source.js"}) {
        EXPECT_EQ(at(loaded_later), std::string::npos) << loaded_later;
    }
    EXPECT_EQ(page.find("samples/"), std::string::npos);
    EXPECT_EQ(page.find("<script", page.find("</head>")), std::string::npos);
    // Without this, an empty folder would let the loop below pass with nothing checked.
    ASSERT_GE(PageScripts().size(), 2u);
    for (const std::string& script : PageScripts()) {
        SCOPED_TRACE(script);
        if (std::find(added_later.begin(), added_later.end(), script) != added_later.end()) continue;
        // A script that is not found gives npos, the largest size_t, so it fails this comparison
        // too.
        EXPECT_LT(at(script), page.find("</head>"));
        // A second tag for the same script would be found from one character after the first. For
        // a script not found at all, npos + 1 wraps round to 0 and the search finds nothing again,
        // so only the check above reports it.
        EXPECT_EQ(page.find("<script src=\"web/" + script + "\"", at(script) + 1), std::string::npos);
    }
    // A page that is not live carries no script whatever.
    EXPECT_EQ(DemoPage(vgalab_test::PageTemplates(), {}, false, "").find("<script"), std::string::npos);
}

// A linked run loads its sample with the page's head: the page names each
// player's sample by the run's number and id, and no other.
TEST(LiveHeadScripts, TheModuleScriptNamesEachLinkedRunsSample) {
    DemoIndexEntry played;
    played.id = "thresh-camera";
    played.live_number = 6;
    played.live_picture = "samples/camera.bmp";
    // This run has a number but no picture, so it must add no line to the list.
    DemoIndexEntry text_only;
    text_only.id = "palread";
    text_only.live_number = 40;
    const std::string page = DemoPage(vgalab_test::PageTemplates(), {played, text_only}, true, "");
    // Each line is a key, a space and the sample's path, and a run with a picture has two lines:
    // one under its number, one under its id. The quote right after the last line end shows that
    // run 40 added nothing.
    EXPECT_NE(page.find("<script src=\"web/module.js\" data-linked-samples=\"6 samples/camera.bmp\n"
                        "thresh-camera samples/camera.bmp\n\"></script>"),
              std::string::npos)
        << page.substr(0, page.find("</head>"));
}

TEST(LiveFiles, AMissingBuildIsSaidAndWritesNoModule) {
    const fs::path out = vgalab_test::TempDir();
    std::string error;
    // The samples and sources are empty lists, so the build folder, which does not exist, is the
    // one thing that can fail. The error names vgalab.js, the first file missed.
    EXPECT_FALSE(WriteLiveFiles(out, out / "nowhere", vgalab_test::SourceDir(), {}, {}, &error));
    EXPECT_EQ(error, "cannot read " + (out / "nowhere" / "vgalab.js").string());
    EXPECT_FALSE(fs::exists(out / "web/vgalab.js"));
}

}  // namespace
}  // namespace launcher
