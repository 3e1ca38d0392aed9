/*
 * Checks a finished demo page by loading it in headless Chromium. CheckDemoPage writes a copy of
 * the page with a script added, has Chromium print the loaded document, and gives that text to
 * PageProblems, which holds the script's report against the expected sections. The report's lines
 * are a small protocol between kCheckerScript and PageProblems: a change to its words, to the 1 or
 * 0 of a picture or to the closing "end" must be made on both sides, and the id the script sets
 * must match kPageCheckId.
 */
#include "launcher/page_check.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "launcher/child.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// Page time Chromium gives the page before it prints it: it stands still while
// files load, so this is the time after the last one, not wall time.
constexpr const char* kPageTimeMs = "20000";
// Wall time for the whole of Chromium's run, for a browser that hangs.
constexpr const char* kWallSeconds = "300";
constexpr int kTimedOutExitCode = 124;  // timeout(1)'s when the time ran out

// The report, one fact a line: "section ID", "link ID", "picture 1 SRC"
// (0: it did not load), then "end" once every picture has settled.
constexpr const char* kCheckerScript = R"(<script>
addEventListener('load', function () {
  var pictures = Array.prototype.slice.call(document.images);
  var settled = pictures.map(function (img) {
    return new Promise(function (done) {
      img.addEventListener('load', done);
      img.addEventListener('error', done);
      img.loading = 'eager';
      if (img.complete) done();
    });
  });
  Promise.all(settled).then(function () {
    var lines = [];
    document.querySelectorAll('section[id]').forEach(function (s) { lines.push('section ' + s.id); });
    document.querySelectorAll('a[href^="#"]').forEach(function (a) {
      lines.push('link ' + a.getAttribute('href').slice(1));
    });
    pictures.forEach(function (img) {
      var ok = img.complete && img.naturalWidth > 0 && img.naturalHeight > 0;
      lines.push('picture ' + (ok ? 1 : 0) + ' ' + img.getAttribute('src'));
    });
    lines.push('end');
    var report = document.createElement('pre');
    report.id = 'vgalab-page-check';
    report.textContent = '\n' + lines.join('\n') + '\n';
    document.body.appendChild(report);
  });
});
</script>
)";

// The entities a printed document uses in text.
std::string Unescaped(const std::string& text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
    std::string plain;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            // Text already replaced is not scanned again, so "&amp;lt;" becomes "&lt;" and not
            // "<". An entity outside the table stays as written.
            for (const auto& [entity, c] : kEntities) {
                if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    plain += c;
                    i += std::char_traits<char>::length(entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) plain += text[i++];
    }
    return plain;
}

// A file: address of an absolute path, the characters outside the safe few escaped.
std::string FileUrl(const fs::path& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // The unsigned type matters: a negative char would be out of range for isalnum and for the
    // index into kHex. A space becomes %20, the byte 0xC3 becomes %C3.
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace

// The script goes after the closing html tag; HTML parsers still accept it there and run it, so
// the page need not be taken apart.
std::string CheckerPage(const std::string& page_html) { return page_html + kCheckerScript; }

std::vector<std::string> PageProblems(const std::string& printed_dom, const std::vector<ExpectedSection>& expected) {
    const std::string open = std::string("<pre id=\"") + kPageCheckId + "\">";
    const size_t start = printed_dom.find(open);
    // A missing opening tag passes its npos on to stop, so the one test below covers both a
    // missing and an unclosed report.
    const size_t stop = start == std::string::npos ? start : printed_dom.find("</pre>", start);
    if (stop == std::string::npos) {
        return {"the page gave no report: it did not finish loading, or the browser did not run its script"};
    }
    // The block is cut out first and unescaped after, so an escaped tag inside a picture's address
    // cannot end the report early.
    std::istringstream report(Unescaped(printed_dom.substr(start + open.size(), stop - start - open.size())));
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
            // Counts pictures that failed as well, so the "no pictures at all" message further
            // down means that none were on the page.
            ++pictures;
            // Said once for a picture the page shows twice.
            if (!line.starts_with("picture 1 ") && broken.insert(line.substr(10)).second) {
                problems.push_back("a picture does not load: " + line.substr(10));
            }
        } else if (line == "end") {
            ended = true;
        }
    }
    // Put first because the problems after it may only follow from the lines that are missing.
    if (!ended) problems.insert(problems.begin(), "the page's report is cut short");
    for (const ExpectedSection& section : expected) {
        // An empty folder marks a program that gave no output to show, which is told apart from a
        // section that should be on the page and is not.
        if (section.folder.empty()) {
            problems.push_back("no section for " + section.name + ": it did not run (not built?)");
        } else if (!sections.count(section.folder)) {
            problems.push_back("no section for " + section.name + " (#" + section.folder + ")");
        }
    }
    for (const std::string& link : links) {
        // A bare "#" gives an empty name, which points at the top of the page and needs no
        // section.
        if (!link.empty() && !sections.count(link)) {
            problems.push_back("the index links to #" + link + ", not on the page");
        }
    }
    if (pictures == 0 && !expected.empty()) problems.push_back("the page shows no pictures at all");
    return problems;
}

int CheckDemoPage(const Workbench& workbench, const fs::path& page, const std::vector<ExpectedSection>& expected) {
    if (const int code = InstallPackages(workbench, "check"); code != 0) return code;
    const std::string html = FileText(page);
    // FileText's result is the only sign of failure used here, so an empty page is reported as
    // unreadable too.
    if (html.empty()) {
        std::fprintf(stderr, "vgalab demo --check: cannot read %s\n", page.c_str());
        return kNoInputExitCode;
    }
    // Beside the page, so that its relative addresses mean the same.
    const std::string pid = std::to_string(::getpid());
    // The process id keeps two checks of the same page from overwriting each other's copy.
    const fs::path checker = page.parent_path() / (".page-check-" + pid + ".html");
    std::error_code error;
    const fs::path scratch = fs::temp_directory_path(error) / ("vgalab-page-check-" + pid);
    // Clears what an earlier process with the same id may have left, so Chromium starts with an
    // empty profile.
    fs::remove_all(scratch, error);
    fs::create_directories(scratch / "profile", error);
    {
        // The inner block closes the stream before Chromium opens the file.
        std::ofstream out(checker, std::ios::binary);
        out << CheckerPage(html);
        if (!out.flush()) {
            std::fprintf(stderr, "vgalab demo --check: cannot write %s\n", checker.c_str());
            return kCannotCreateExitCode;
        }
    }
    const fs::path printed = scratch / "page.html", log = scratch / "chromium.log";
    ChildSetup child;
    // A shell is needed for the redirection of stderr. Its exec puts timeout in the shell's place,
    // so the exit code seen below is timeout's own, and paths go through ShellWord because the
    // shell would split them at spaces.
    child.path = "/bin/sh";
    // Chromium's own chatter goes to a log, shown only when it fails.
    const std::string command = "exec timeout --kill-after=10 " + std::string(kWallSeconds) +
                                " chromium --headless --no-sandbox --disable-gpu --no-first-run"
                                " --disable-extensions --hide-scrollbars --user-data-dir=" +
                                ShellWord((scratch / "profile").string()) + " --virtual-time-budget=" + kPageTimeMs +
                                " --dump-dom " + ShellWord(FileUrl(fs::absolute(checker))) + " 2>" +
                                ShellWord(log.string());
    child.args = {"-c", command};
    // Standard output is the printed document alone; it is kept apart from the log so that
    // PageProblems sees no browser messages.
    child.output_path = printed.string();
    child.input_from_null = true;
    const ChildEnd end = RunChild(child);
    fs::remove(checker, error);
    // Both files lie in the scratch folder, so they must be read before it is removed.
    const std::string dom = FileText(printed);
    const std::string chatter = FileText(log);
    fs::remove_all(scratch, error);
    // exec_error speaks only of /bin/sh. A chromium that is not installed shows up as exit code
    // 127 from timeout.
    if (end.exec_error != 0 || end.signal != 0 || end.exit_code != 0) {
        const std::string why =
            end.exec_error != 0                 ? std::string("could not be started")
            : end.signal != 0                   ? "was ended by signal " + std::to_string(end.signal)
            : end.exit_code == kTimedOutExitCode ? std::string("did not finish in ") + kWallSeconds + " s"
                                                 : "failed with exit code " + std::to_string(end.exit_code);
        std::fprintf(stderr, "vgalab demo --check: chromium %s\n%s", why.c_str(), chatter.c_str());
        return kFailedExitCode;
    }
    const std::vector<std::string> problems = PageProblems(dom, expected);
    // Prints the whole list before failing, so one run shows everything there is to mend.
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "vgalab demo --check: %s: %s\n", page.c_str(), problem.c_str());
    }
    if (!problems.empty()) return kFailedExitCode;
    // The number is that of the expected sections; each was found on the page, or a problem would
    // have ended the check above.
    std::printf("vgalab demo --check: %s: %zu sections, every picture loaded in Chromium\n", page.c_str(),
                expected.size());
    return 0;
}

}  // namespace launcher
