/*
 * Has Chromium load the demo page with a reporting script added, then compares that report with
 * the programs the page should show. CheckDemoPage drives the steps in order: packages, page text,
 * CheckerPage, the browser run, PageProblems. A step that fails ends the check with an exit code.
 * PageProblems itself works on text alone, with no file or browser.
 */
#include "gallery/page_check.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "gallery/demo_page.h"
#include "gallery/page_files.h"
#include "launcher/chromium.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {


}  // namespace

bool CheckerPage(const fs::path& source_dir, const std::string& page_html, std::string* checker, std::string* error) {
    kainjow::mustache::data data;
    data.set("id", kPageCheckId);
    std::string script;
    if (!ReadProbe(source_dir, "check.html", data, &script, error)) return false;
    *checker = page_html + script;
    return true;
}

std::vector<std::string> PageProblems(const std::string& printed_dom, const std::vector<ExpectedSection>& expected) {
    const std::string open = std::string("<pre id=\"") + kPageCheckId + "\">";
    const size_t start = printed_dom.find(open);
    // A missing opening tag carries npos over to stop, so the one test below covers both a report
    // that never began and one that never closed.
    const size_t stop = start == std::string::npos ? start : printed_dom.find("</pre>", start);
    if (stop == std::string::npos) {
        return {"the page gave no report: it did not finish loading, or the browser did not run its script"};
    }
    // The browser prints the element's text with HTML escapes. They are undone before the split
    // into lines, so that ids and addresses compare as plain text.
    std::istringstream report(HtmlUnescape(printed_dom.substr(start + open.size(), stop - start - open.size())));
    std::set<std::string> sections, broken;
    std::vector<std::string> links, problems;
    bool ended = false;
    int pictures = 0;
    for (std::string line; std::getline(report, line);) {
        if (line.starts_with("section ")) {
            sections.insert(line.substr(8));
        } else if (line.starts_with("link ")) {
            links.push_back(line.substr(5));
        } else if (line.starts_with("picture ")) {
            // Counts failed and repeated pictures too, so that zero at the end means the report
            // listed none.
            ++pictures;
            // Said once for a picture the page shows twice.
            if (!line.starts_with("picture 1 ") && broken.insert(line.substr(10)).second) {
                // The address begins at offset 10, after the word, a space, a one-character flag
                // and a space: "picture 0 a.png" gives "a.png".
                problems.push_back("a picture does not load: " + line.substr(10));
            }
        } else if (line == "end") {
            ended = true;
        }
    }
    // Goes first in the list because the missing sections reported after it may merely follow from
    // the cut.
    if (!ended) problems.insert(problems.begin(), "the page's report is cut short");
    for (const ExpectedSection& section : expected) {
        if (section.id.empty()) {
            problems.push_back("no section for " + section.name + ": it did not run (not built?)");
        } else if (!sections.count(section.id)) {
            problems.push_back("no section for " + section.name + " (#" + section.id + ")");
        }
    }
    for (const std::string& link : links) {
        // An empty link is passed over, as it names no section to look for.
        if (!link.empty() && !sections.count(link)) {
            problems.push_back("the index links to #" + link + ", not on the page");
        }
    }
    // A page with nothing expected on it may rightly have no pictures.
    if (pictures == 0 && !expected.empty()) problems.push_back("the page shows no pictures at all");
    return problems;
}

int CheckDemoPage(const Workbench& workbench, const fs::path& page, const std::vector<ExpectedSection>& expected) {
    if (const int code = InstallPackages(workbench, "check"); code != 0) return code;
    const std::string html = FileText(page);
    if (html.empty()) {
        std::fprintf(stderr, "vgalab demo --check: cannot read %s\n", page.c_str());
        return kNoInputExitCode;
    }
    std::string checker, why, dom;
    if (!CheckerPage(workbench.source_dir, html, &checker, &why)) {
        std::fprintf(stderr, "vgalab demo --check: %s\n", why.c_str());
        return kNoInputExitCode;
    }
    if (const int code = PrintPageCopy("vgalab demo --check", page, checker, {}, &dom); code != 0) return code;
    const std::vector<std::string> problems = PageProblems(dom, expected);
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "vgalab demo --check: %s: %s\n", page.c_str(), problem.c_str());
    }
    if (!problems.empty()) return kFailedExitCode;
    std::printf("vgalab demo --check: %s: %zu sections, every picture loaded in Chromium\n", page.c_str(),
                expected.size());
    return 0;
}

}  // namespace launcher
