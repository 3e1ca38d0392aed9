// Debian's Chromium, headless, on the demo page: the page check
// (page_check.h) and the picture of the page's top (page_picture.h) both
// open it here. Each run gets a profile of its own, removed afterwards, and
// its chatter goes to a log shown only when it fails.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// A file: address of an absolute path, the characters outside the safe few escaped.
std::string FileUrl(const std::filesystem::path& path);

// Opens the file PAGE in headless Chromium with SWITCHES besides the ones
// every run gets (no sandbox, no GPU, scroll bars hidden, the page time
// before it prints or shoots); what it printed in *PRINTED. 0, or
// kFailedExitCode after a line that WHO ("vgalab demo --check") begins.
int RunChromium(const std::string& who, const std::filesystem::path& page, const std::vector<std::string>& switches,
                std::string* printed);

// The start of such a copy's name beside the page: ".page-check-PID.html".
inline constexpr const char* kPageCopyStart = ".page-check-";

// The document Chromium prints of COPY_HTML, a copy of PAGE with a few lines
// of script after it: the copy is written beside the page, so that every
// relative address means the same, and removed afterwards. 0, or an exit
// code after a line that WHO begins.
int PrintPageCopy(const std::string& who, const std::filesystem::path& page, const std::string& copy_html,
                  const std::vector<std::string>& switches, std::string* printed);

}  // namespace launcher
