#include "launcher/demo_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// The staging folder beside DIR: .DIR.demo-PID-XXXXXX, so that one left by a
// demo that was killed can be known and removed.
constexpr std::string_view kStagingInfix = ".demo-";
// What the page of a demo before the list begins with.
constexpr std::string_view kOldPageTitle = "<title>vgalab demo</title>";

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

// "07-median", as DemoFolderName makes it.
bool IsRunName(std::string_view name) {
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash < 2 || !AllDigits(name.substr(0, dash)) || dash + 1 == name.size()) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<long>(dash) + 1, name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// "000.png" or "final.png", or one the shots writer left half written.
bool IsShotName(std::string_view name) {
    if (const size_t tmp = name.rfind(".tmp"); tmp != std::string_view::npos && AllDigits(name.substr(tmp + 4))) {
        name = name.substr(0, tmp);
    }
    if (name == "final.png") return true;
    return name.size() >= 7 && name.ends_with(".png") && AllDigits(name.substr(0, name.size() - 4));
}

// What a demo wrote before it listed its files: the page, and per run its
// folder of shots, its output and its recording (or what is left of one).
bool IsOldDemoFile(std::string_view name) {
    if (name == "index.html") return true;
    if (name.ends_with('/')) return IsRunName(name.substr(0, name.size() - 1));
    const size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view leaf = name.substr(slash + 1);
        return IsRunName(name.substr(0, slash)) && leaf.find('/') == std::string_view::npos && IsShotName(leaf);
    }
    // A recording or a trace half written: NAME.part, and the id of the run's process.
    if (const size_t part = name.rfind(".part");
        part != std::string_view::npos && (part + 5 == name.size() || AllDigits(name.substr(part + 5)))) {
        name = name.substr(0, part);
    }
    for (const std::string_view extension : {".txt", ".webp"}) {
        if (name.ends_with(extension)) return IsRunName(name.substr(0, name.size() - extension.size()));
    }
    return false;
}

bool IsOldDemoPage(const fs::path& page) {
    std::ifstream in(page, std::ios::binary);
    std::string start(4096, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    return start.starts_with("<!doctype html>") && start.find(kOldPageTitle) != std::string::npos;
}

// The copy of the page that Chromium opens (--check, --screenshot), when a run was cut short.
bool IsCheckLeftover(std::string_view name) {
    constexpr std::string_view kStart = kPageCopyStart, kEnd = ".html";
    return name.size() > kStart.size() + kEnd.size() && name.starts_with(kStart) && name.ends_with(kEnd) &&
           AllDigits(name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size()));
}

// ".NAME.demo-", the start of a staging folder's name.
std::string StagingStart(const std::string& name) {
    std::string start(1, '.');
    start.append(name).append(kStagingInfix);
    return start;
}

// Staging folders of NAME in PARENT whose demo is no longer running.
void RemoveStale(const fs::path& parent, const std::string& name) {
    const std::string start = StagingStart(name);
    std::error_code error;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(parent, error)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with(start)) continue;
        const std::string rest = file.substr(start.size());
        const size_t dash = rest.find('-');
        if (dash == std::string::npos || !AllDigits(rest.substr(0, dash)) || dash > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) stale.push_back(entry.path());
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
    const bool old_page = !list && IsOldDemoPage(dir / "index.html");
    for (const std::string& name : names) {
        if (IsCheckLeftover(name)) continue;
        const bool demos = list ? name == kDemoFilesList || list->count(name) > 0 : old_page && IsOldDemoFile(name);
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
