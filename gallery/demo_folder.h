// The demo page's folder. The new page is made in a hidden folder beside it
// and swapped in whole once complete, so an interrupted demo leaves the old
// page as it was. A folder is replaced only when everything in it is what an
// earlier demo wrote, as the list it left (kDemoFilesList) says.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// Beside the page: each file and folder the demo wrote, one a line.
constexpr const char* kDemoFilesList = ".vgalab-demo";

// Empty when a demo may replace DIR (missing, empty, or all of it an earlier
// demo's); else one line saying what is in the way.
std::string WhyNotReplaceable(const std::filesystem::path& dir);

class DemoFolder {
public:
    DemoFolder() = default;
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;
    ~DemoFolder() { Abandon(); }

    // Checks that OUT may be replaced (a link to a folder stands for the
    // folder) and makes the folder beside it: 0, or the exit code with one
    // line in ERROR (64 for a folder in the way, 73 when nothing can be made).
    int Begin(const std::filesystem::path& out, std::string* error);
    // The page's folder once committed, OUT with links resolved.
    const std::filesystem::path& Out() const { return out_; }
    // Where the runs and the page are written meanwhile.
    const std::filesystem::path& Staging() const { return staging_; }
    // Lists what the staging folder holds in it, and swaps it in for Out(),
    // removing the old page: 0, or the exit code with one line in ERROR (64
    // when something not the demo's came into Out() meanwhile, the new page
    // then kept in the staging folder; 73 when it cannot be moved).
    int Commit(std::string* error);
    // Removes the staging folder, unless committed.
    void Abandon();

private:
    std::filesystem::path out_, staging_;
};

}  // namespace launcher
