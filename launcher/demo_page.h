// The demo page, out/demo/index.html: an index, then one section per demo run
// with its caption, its recording and last picture, its keys, the command line
// that makes the same run, its exit code, the picture at each key read and
// what the program printed. Plain HTML and CSS, readable on a phone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/live_page.h"

namespace launcher {

// & < > and " as entities: text and attribute values alike.
std::string HtmlEscape(std::string_view text);

// "00-viewbmp": the run's folder of shots beside the page, its output in
// the same name with ".txt", its recording with ".webp".
std::string DemoFolderName(int index, const std::string& name);

struct DemoRun {
    std::string name, caption;  // as programs.txt gives them
    std::string picture;        // the file the run shows (--picture or the first argument); empty: none
    std::string command;        // the ./vgalab run line a user types for the same run
    std::string keys;           // the key script, as programs.txt gives it
    std::string folder;                       // DemoFolderName
    std::string recording;      // the recording beside the page; empty: none
    int exit_code = 0;
    std::vector<std::string> shots;  // file names in the folder, in order
    std::string output;              // standard output and error together
    LiveRun live;                    // its player; none when live.number is -1
};

// A run in the index at the top of the page.
struct DemoIndexEntry {
    std::string folder, name, picture;
};

std::string DemoPageStart(const std::vector<DemoIndexEntry>& index = {});
std::string DemoSection(const DemoRun& run);
// With LIVE, the players' scripts (live_page.h).
std::string DemoPageEnd(bool live = false);

// The shots a run left in FOLDER: 000.png, 001.png, ... in order, then final.png.
std::vector<std::string> ShotFiles(const std::filesystem::path& folder);

// The keys a script has typed when shot number SHOT (000.png is 0) is taken,
// as a label: "before any key", "after x 1*2". Each shot is a key read, and
// an extended key is read twice (its 0, then its code).
std::string KeysBeforeShot(const std::string& keys, size_t shot);

}  // namespace launcher
