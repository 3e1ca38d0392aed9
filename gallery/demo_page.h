// The demo page, out/demo/index.html: an index, then one section per demo run
// with its caption, its recording and last picture, its keys, the command line
// that makes the same run, its exit code, the picture at each key read and
// what the program printed: the template of gallery/page/ filled with the
// runs (page_files.h). Plain HTML and CSS, readable on a phone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gallery/live_page.h"
#include "gallery/page_files.h"
#include "launcher/programs_list.h"

namespace launcher {

// & < > and " as entities: text and attribute values alike.
std::string HtmlEscape(std::string_view text);
// The entities a printed document uses in text (&amp; &lt; &gt; &quot; &#39; &nbsp;) as characters.
std::string HtmlUnescape(std::string_view text);

// "00-viewbmp": the run's folder of shots beside the page, its output in
// the same name with ".txt", its recording with ".webp".
std::string DemoFolderName(int index, const std::string& name);

// Each run's id, its section's and its link's (index.html?run=ID): the
// program, the name of the picture it shows without ".bmp", the adapter it
// asks for ("tcgrad", "bmp256-coffee-240x160-8bit", "tcgrad-svga-32bpp"),
// in lower case letters, digits and "-"; a run of the same three as one
// before it gets "-2", "-3". An id depends on its own line and the runs of the
// same three before it: a line added or removed elsewhere leaves it as it was,
// and so does a run of the same three added after it. Never all digits, which
// ?run=N takes for the run's number.
std::vector<std::string> RunIds(const std::vector<ProgramLine>& lines);

struct DemoRun {
    std::string name, caption;  // as programs.txt gives them
    std::string id;             // RunIds
    std::string about;          // what the program shows and its keys (ReadProgramAbout)
    std::string picture;        // the file the run shows (--picture or the first argument); empty: none
    std::string command;        // the ./vgalab run line a user types for the same run
    std::string keys;           // the key script, as programs.txt gives it
    std::string folder;                       // DemoFolderName
    std::string recording;      // the recording beside the page; empty: none
    int exit_code = 0;
    bool reads_keys = true;          // false: the program reads no key on this run
    std::vector<std::string> shots;  // file names in the folder, in order
    std::string output;              // standard output and error together
    LiveRun live{};                  // its player; none when live.number is -1
};

// Where a picture of a lone pixel or two has it, in the picture's own pixels.
struct PixelSpot {
    int x = 0, y = 0, width = 0, height = 0;  // the pixel, and the picture's size
};

// A run in the index at the top of the page: a grid of the runs' last
// pictures, by the folder of their program.
struct DemoIndexEntry {
    std::string id, folder, name, picture;
    std::string group;    // the program's folder: palette, filters, ...
    std::string adapter;  // as the run asks for it; empty: the default
    std::string caption, keys;
    bool reads_keys = true;
    std::string thumbnail;  // its last picture beside the page; empty: it showed text only
    std::string text;       // what it printed, shown for a run of text only
    std::optional<PixelSpot> spot;  // a lone pixel, shown enlarged beside the picture
    int live_number = -1;           // its player's run (index.html?run=N); -1: no player
    std::string live_picture;       // the sample its player loads; empty: none
};

// What tells a run from the other runs of its program: the picture, else the
// adapter ("on svga-32bpp", the default one "on svga"); empty for a program of one run.
std::string RunVariant(const std::vector<DemoIndexEntry>& index, size_t entry);

// The keys of a script as key caps, a repeat as "x20": "<kbd>x</kbd> x20 <kbd>Esc</kbd>".
std::string KeyCaps(const PageTemplates& templates, const std::string& keys);

// How the index's items begin on the page (page/index.html, page/card.html),
// in a <nav> of their own: a folder's heading ending in </h2>, a run's card ending in </a>.
inline constexpr std::string_view kIndexHeadingStart = "<h2 class=\"group\">";
inline constexpr std::string_view kIndexCardStart = "<a class=\"card\"";

// The page: the index of INDEX, then SECTIONS (DemoSection's); with LIVE,
// the players' scripts in the head, so that the module starts compiling, and
// a linked run (index.html?run=N) starting, while the rest is read.
std::string DemoPage(const PageTemplates& templates, const std::vector<DemoIndexEntry>& index, bool live,
                     const std::string& sections);
std::string DemoSection(const PageTemplates& templates, const DemoRun& run);

// The shots a run left in FOLDER: the numbered ones in order, then the final one.
std::vector<std::string> ShotFiles(const std::filesystem::path& folder);

// The keys a script has typed when shot number SHOT (000.png is 0) is taken,
// as a label: "before any key", "after x 1*2". Each shot is a key read, and
// an extended key is read twice (its 0, then its code).
std::string KeysBeforeShot(const std::string& keys, size_t shot);

}  // namespace launcher
