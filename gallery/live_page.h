// The live part of the demo page: each section's player, and the files the
// players need beside the page (the WebAssembly build of the programs, the
// player, the samples), all as scripts, so the page works from file:// and
// from any static host with nothing fetched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct PageTemplates;

// What a player needs of its run.
struct LiveRun {
    int number = -1;                // the run's line in programs.txt from 0 (index.html?run=N)
    std::string program;
    std::vector<std::string> args;  // the program's own, paths as programs.txt gives them
    std::string picture;            // the sample the run shows; empty: none
    bool picture_as_file = false;   // the sample is ICE2.BMP of the run's folder, not an argument
    std::string adapter, seed, keys;
    std::vector<std::string> caps;  // the keys its program takes, as its caps (CapKeys)
    std::string usage, sample;      // for the explanation of an exit code (ExitContext)
    std::string source;             // the program's own source file: palette/thresh.cpp
};

// The largest file a visitor may give a player: the tab holds it whole, and a
// BMP of the largest screen here (640 x 480, 24-bit) is under 1 MiB.
constexpr uint64_t kLiveMaxPictureBytes = uint64_t{16} << 20;

// The folder beside the page that holds the players' files.
constexpr const char* kLiveFolder = "web";

// The picture importer's script (web/ of the source) and module (of the web
// build), which the players load when a visitor's picture is imported.
constexpr const char* kImportScript = "import_picture.js";
constexpr const char* kImportModule = "vgalab-import.js";

// OUT/web/: the module, its bytes, the page's scripts, the importer, the samples SAMPLES and
// the programs' sources SOURCES (paths in SOURCE_DIR), each sample a script at its path and
// .js, each source one at sources/, its path and .js; false with the reason when a file is
// missing or cannot be written.
bool WriteLiveFiles(const std::filesystem::path& out, const std::filesystem::path& web_build,
                    const std::filesystem::path& source_dir, const std::vector<std::string>& samples,
                    const std::vector<std::string>& sources, std::string* error);

// Where a program's source script goes in OUT/web/, as the page loads it.
constexpr const char* kSourcesFolder = "sources";

// RFC 4648 base64, with padding.
std::string Base64(std::string_view bytes);

// A section's player: the monitor (the last picture POSTER until it plays),
// its buttons and its status line.
std::string LivePlayer(const PageTemplates& templates, const LiveRun& run, const std::string& poster,
                       const std::string& poster_alt);

}  // namespace launcher
