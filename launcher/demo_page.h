// The demo page, out/demo/index.html: one section per demo run with its
// caption, keys, exit code, shots and what the program printed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// & < > and " as entities: text and attribute values alike.
std::string HtmlEscape(std::string_view text);

// "00-viewbmp": the run's folder of shots beside the page, its output in
// the same name with ".txt".
std::string DemoFolderName(int index, const std::string& name);

struct DemoRun {
    std::string name, sample, keys, caption;  // as programs.txt gives them
    std::string folder;                       // DemoFolderName
    int exit_code = 0;
    std::vector<std::string> shots;  // file names in the folder, in order
    std::string output;              // standard output and error together
};

std::string DemoPageStart();
std::string DemoSection(const DemoRun& run);
std::string DemoPageEnd();

// The shots a run left in FOLDER: 000.png, 001.png, ... in order, then final.png.
std::vector<std::string> ShotFiles(const std::filesystem::path& folder);

}  // namespace launcher
