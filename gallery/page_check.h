// The demo page as a user's browser shows it. Headless Chromium opens a copy
// of the page, beside it so that every relative address means the same, with
// a few lines of script after it: they make every picture load (the page's
// own are lazy, and some sit in closed <details>), wait for each to load or
// fail, and list the sections, the index's links and each picture's fate in
// an element of their own. Chromium prints the document when its page time
// runs out, and the launcher reads that list. The checker's script stays out
// of the page itself (whose own scripts are its players'); the copy is removed
// afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/workbench.h"

namespace launcher {

// A program the page must show: its section's id, or empty when it had no run.
struct ExpectedSection {
    std::string name, id;
};

// The id of the element the checker's script fills.
inline constexpr const char* kPageCheckId = "vgalab-page-check";

// PAGE_HTML with the checker's script (gallery/probes/check.html) after it,
// into CHECKER; false with the reason when the script cannot be had.
bool CheckerPage(const std::filesystem::path& source_dir, const std::string& page_html, std::string* checker,
                 std::string* error);

// What Chromium printed against what the page must hold: one line per fault
// (a picture that did not load, a section missing, an index link to nothing,
// no report at all); empty when the page is sound.
std::vector<std::string> PageProblems(const std::string& printed_dom, const std::vector<ExpectedSection>& expected);

// Opens PAGE in headless Chromium (installed on demand) and says what is
// wrong: 0 when sound, 1 after one line per fault, another code when the
// check could not be made.
int CheckDemoPage(const Workbench& workbench, const std::filesystem::path& page,
                  const std::vector<ExpectedSection>& expected);

}  // namespace launcher
