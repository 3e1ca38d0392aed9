/*
 * Runs headless Chromium through a shell and gathers what it prints. RunChromium makes a scratch
 * folder named after the process, sends stdout and stderr to separate files there, reads both
 * back, and removes the folder before it judges how the child ended. PrintPageCopy writes a
 * changed page beside the original, has RunChromium dump its document, and removes the copy
 * whatever came of the run.
 */
#include "launcher/chromium.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include "launcher/child.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// Page time Chromium gives the page before it prints or shoots it: it stands
// still while files load, so this is the time after the last one, not wall time.
constexpr const char* kPageTimeMs = "20000";
// Wall time for the whole of Chromium's run, for a browser that hangs.
constexpr const char* kWallSeconds = "300";
constexpr int kTimedOutExitCode = 124;  // timeout(1)'s when the time ran out

}  // namespace

std::string FileUrl(const fs::path& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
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

int RunChromium(const std::string& who, const fs::path& page, const std::vector<std::string>& switches,
                std::string* printed) {
    std::error_code error;
    const fs::path scratch = fs::temp_directory_path(error) / ("vgalab-chromium-" + std::to_string(::getpid()));
    // An earlier process of the same number may have left its folder, and the run needs a fresh
    // profile.
    fs::remove_all(scratch, error);
    fs::create_directories(scratch / "profile", error);
    const fs::path output = scratch / "printed", log = scratch / "chromium.log";
    // exec puts timeout in the shell's place, so a signal passed on to the child's pid reaches
    // timeout. That sends SIGTERM after 300 s and SIGKILL 10 s later.
    std::string command = "exec timeout --kill-after=10 " + std::string(kWallSeconds) +
                          " chromium --headless --no-sandbox --disable-gpu --no-first-run"
                          " --disable-extensions --hide-scrollbars --user-data-dir=" +
                          ShellWord((scratch / "profile").string()) + " --virtual-time-budget=" + kPageTimeMs;
    // The shell splits the command into words again, so each switch is quoted on its own.
    for (const std::string& word : switches) command += " " + ShellWord(word);
    command += " " + ShellWord(FileUrl(fs::absolute(page))) + " 2>" + ShellWord(log.string());
    ChildSetup child;
    child.path = "/bin/sh";
    child.args = {"-c", command};
    child.output_path = output.string();
    child.input_from_null = true;
    const ChildEnd end = RunChild(child);
    *printed = FileText(output);
    // Both files have to be read before the folder goes.
    const std::string chatter = FileText(log);
    fs::remove_all(scratch, error);
    if (end.exec_error == 0 && end.signal == 0 && end.exit_code == 0) return 0;
    // When the start failed, signal and exit_code are still 0, so exec_error is asked first.
    const std::string why =
        end.exec_error != 0                  ? std::string("could not be started")
        : end.signal != 0                    ? "was ended by signal " + std::to_string(end.signal)
        : end.exit_code == kTimedOutExitCode ? std::string("did not finish in ") + kWallSeconds + " s"
                                             : "failed with exit code " + std::to_string(end.exit_code);
    std::fprintf(stderr, "%s: chromium %s\n%s", who.c_str(), why.c_str(), chatter.c_str());
    return kFailedExitCode;
}

int PrintPageCopy(const std::string& who, const fs::path& page, const std::string& copy_html,
                  const std::vector<std::string>& switches, std::string* printed) {
    const fs::path copy = page.parent_path() / (kPageCopyStart + std::to_string(::getpid()) + ".html");
    {
        // The block closes the file before Chromium opens it.
        std::ofstream out(copy, std::ios::binary);
        out << copy_html;
        // The stream stays failed after a failed open or write, so this one test covers those too;
        // a partly written copy is removed.
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", who.c_str(), copy.c_str());
            std::error_code error;
            fs::remove(copy, error);
            return kCannotCreateExitCode;
        }
    }
    std::vector<std::string> printing = switches;
    printing.push_back("--dump-dom");
    const int code = RunChromium(who, copy, printing, printed);
    std::error_code error;
    fs::remove(copy, error);
    return code;
}

}  // namespace launcher
