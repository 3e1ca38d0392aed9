#include "gallery/demo_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "launcher/chromium.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// The list's first line: a file of that name that does not begin so is not the demo's.
constexpr std::string_view kListHeader = "vgalab demo: the files it wrote, replaced whole by the next demo";
// The staging folder beside DIR: .DIR.demo-PID-XXXXXX.
constexpr std::string_view kStagingInfix = ".demo-";
// In a staging folder until its commit: the mark by which one that a killed
// demo left is known for the demo's, its name alone being anyone's to give.
constexpr const char* kStagingMark = ".vgalab-demo-staging";
constexpr int kStagingRandomChars = 6;  // mkdtemp's XXXXXX

// Everything below DIR, links not followed, each relative to it ('/'
// between the parts, a folder's name ending in '/'), sorted.
bool ListTree(const fs::path& dir, std::vector<std::string>* names, std::string* error) {
    std::error_code walk;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, walk), end;
    for (; !walk && it != end; it.increment(walk)) {
        std::string name = it->path().lexically_relative(dir).generic_string();
        std::error_code type_error;
        if (it->symlink_status(type_error).type() == fs::file_type::directory) name += '/';
        names->push_back(std::move(name));
    }
    if (walk) {
        *error = walk.message();
        return false;
    }
    std::sort(names->begin(), names->end());
    return true;
}

std::optional<std::set<std::string>> ReadList(const fs::path& dir) {
    const fs::path path = dir / kDemoFilesList;
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::regular) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kListHeader) return std::nullopt;
    std::set<std::string> names;
    while (std::getline(in, line)) names.insert(line);
    return names;
}

// The copy of the page that Chromium opens (--check, --screenshot), when a
// run was cut short: by its name, and by its start, the page of DIR.
bool IsCheckLeftover(const fs::path& dir, std::string_view name) {
    constexpr std::string_view kStart = kPageCopyStart, kEnd = ".html";
    if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) || !name.ends_with(kEnd) ||
        !AllDigits(name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size()))) {
        return false;
    }
    std::error_code error;
    if (fs::symlink_status(dir / name, error).type() != fs::file_type::regular) return false;
    const std::string page = FileText(dir / "index.html");
    return !page.empty() && FileText(dir / name).starts_with(page);
}

// ".NAME.demo-", the start of a staging folder's name.
std::string StagingStart(const std::string& name) {
    std::string start(1, '.');
    start.append(name).append(kStagingInfix);
    return start;
}

// What the mark in the staging folder of NAME made by PID says.
std::string StagingMarkText(const std::string& name, pid_t pid) {
    return "vgalab demo: the page for " + name + " that process " + std::to_string(pid) +
           " is making; removed once that process is gone\n";
}

// The process whose staging folder of NAME FILE would be, by its name; 0: none.
pid_t StagingProcess(const std::string& file, const std::string& name) {
    const std::string start = StagingStart(name);
    if (!file.starts_with(start)) return 0;
    const std::string rest = file.substr(start.size());
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 9 || !AllDigits(rest.substr(0, dash)) ||
        rest.size() - dash - 1 != kStagingRandomChars ||
        !std::all_of(rest.begin() + static_cast<long>(dash) + 1, rest.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// Staging folders of NAME in PARENT that a demo no longer running left: a
// folder of that name without the demo's mark in it is left alone.
void RemoveStale(const fs::path& parent, const std::string& name) {
    std::error_code error;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(parent, error)) {
        const pid_t pid = StagingProcess(entry.path().filename().string(), name);
        if (pid <= 0 || entry.symlink_status(error).type() != fs::file_type::directory) continue;
        const fs::path mark = entry.path() / kStagingMark;
        if (fs::symlink_status(mark, error).type() != fs::file_type::regular ||
            FileText(mark) != StagingMarkText(name, pid)) {
            continue;
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) stale.push_back(entry.path());
    }
    for (const fs::path& path : stale) fs::remove_all(path, error);
}

}  // namespace

std::string WhyNotReplaceable(const fs::path& dir) {
    std::error_code error;
    const fs::file_status status = fs::status(dir, error);
    if (status.type() == fs::file_type::not_found) return "";
    if (error) return "cannot look into " + dir.string() + ": " + error.message();
    if (!fs::is_directory(status)) return dir.string() + " is not a folder: not replacing it";
    std::vector<std::string> names;
    std::string why;
    if (!ListTree(dir, &names, &why)) return "cannot look through " + dir.string() + ": " + why;
    const std::optional<std::set<std::string>> list = ReadList(dir);
    for (const std::string& name : names) {
        const bool demos = list && (name == kDemoFilesList || list->count(name) > 0 || IsCheckLeftover(dir, name));
        if (!demos) {
            return dir.string() + " holds " + name +
                   ", which no demo wrote: not replacing it (give --out a new or empty folder, or one a demo wrote)";
        }
    }
    return "";
}

int DemoFolder::Begin(const fs::path& out, std::string* error) {
    Abandon();
    std::error_code status_error;
    fs::path target = fs::absolute(out, status_error).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "site/"
    if (fs::is_symlink(fs::symlink_status(target, status_error))) {
        std::error_code link_error;
        const fs::path resolved = fs::canonical(target, link_error);
        if (link_error) {
            *error = target.string() + " is a link to nothing: not replacing it";
            return kUsageExitCode;
        }
        target = resolved;
    }
    if (!target.has_filename() || target == target.root_path()) {
        *error = target.string() + " cannot be the page's folder";
        return kUsageExitCode;
    }
    if (std::string why = WhyNotReplaceable(target); !why.empty()) {
        *error = why;
        return kUsageExitCode;
    }
    const fs::path parent = target.parent_path();
    std::error_code make_error;
    fs::create_directories(parent, make_error);
    if (make_error) {
        *error = "cannot make " + parent.string() + ": " + make_error.message();
        return kCannotCreateExitCode;
    }
    RemoveStale(parent, target.filename().string());
    std::string staging = (parent / StagingStart(target.filename().string())).string();
    staging.append(std::to_string(::getpid())).append("-XXXXXX");
    if (!::mkdtemp(staging.data())) {
        *error = "cannot make a folder beside " + target.string() + ": " + std::strerror(errno);
        return kCannotCreateExitCode;
    }
    out_ = target;
    staging_ = staging;
    {
        std::ofstream mark(staging_ / kStagingMark, std::ios::binary);
        mark << StagingMarkText(target.filename().string(), ::getpid());
        mark.close();
        if (!mark) {
            *error = "cannot write " + (staging_ / kStagingMark).string();
            Abandon();
            return kCannotCreateExitCode;
        }
    }
    // mkdtemp's folder is its owner's alone; the page keeps the permissions
    // of the folder it replaces, or gets those of a new one.
    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0777 & ~mask;
    }
    ::chmod(staging_.c_str(), mode);
    return 0;
}

int DemoFolder::Commit(std::string* error) {
    // Unmarked, the folder is no longer known for the demo's: whether the page
    // is swapped in or kept for the user, no later demo removes it.
    std::error_code unmark_error;
    fs::remove(staging_ / kStagingMark, unmark_error);
    std::vector<std::string> names;
    std::string why;
    if (!ListTree(staging_, &names, &why)) {
        *error = "cannot look through " + staging_.string() + ": " + why;
        return kCannotCreateExitCode;
    }
    {
        std::ofstream list(staging_ / kDemoFilesList, std::ios::binary);
        list << kListHeader << '\n';
        for (const std::string& name : names) list << name << '\n';
        list.close();
        if (!list) {
            *error = "cannot write " + (staging_ / kDemoFilesList).string();
            return kCannotCreateExitCode;
        }
    }
    // Something may have come into the old folder while the demo ran.
    if (std::string in_the_way = WhyNotReplaceable(out_); !in_the_way.empty()) {
        *error = in_the_way + "; the new page is in " + staging_.string();
        staging_.clear();  // kept for the user
        return kUsageExitCode;
    }
    std::error_code status_error;
    const bool replacing = fs::symlink_status(out_, status_error).type() != fs::file_type::not_found;
    if (!replacing) {
        if (::rename(staging_.c_str(), out_.c_str()) != 0) {
            *error = "cannot move the page to " + out_.string() + ": " + std::strerror(errno);
            return kCannotCreateExitCode;
        }
        staging_.clear();
        return 0;
    }
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, out_.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            *error = "cannot swap the page in for " + out_.string() + ": " + std::strerror(errno);
            return kCannotCreateExitCode;
        }
        // A file system without the swap: the old page steps aside first.
        fs::path old = staging_;
        old += ".old";
        if (::rename(out_.c_str(), old.c_str()) != 0) {
            *error = "cannot move " + out_.string() + " aside: " + std::strerror(errno);
            return kCannotCreateExitCode;
        }
        if (::rename(staging_.c_str(), out_.c_str()) != 0) {
            *error = "cannot move the page to " + out_.string() + ": " + std::strerror(errno);
            ::rename(old.c_str(), out_.c_str());
            return kCannotCreateExitCode;
        }
        staging_ = old;
    }
    // The staging folder's name now holds the old page.
    std::error_code remove_error;
    fs::remove_all(staging_, remove_error);
    staging_.clear();
    return 0;
}

void DemoFolder::Abandon() {
    if (staging_.empty()) return;
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
    staging_.clear();
}

}  // namespace launcher
