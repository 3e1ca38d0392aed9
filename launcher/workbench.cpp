/*
 * Decides by file times whether a built target is out of date, and runs the build script when it
 * is. The build folder holds both sides of that decision: the list naming each target's source
 * folders, and stamps recording when builds began. A check sets the newest input against the
 * oldest output or a later stamp; a successful build writes the stamp that the next check reads.
 * At startup the launcher can apply this to its own executable, replacing its process with the
 * rebuilt one.
 */
#include "launcher/workbench.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launcher/child.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

bool IsInput(std::string_view name) {
    return name == "CMakeLists.txt" || name == "programs.txt" || name.ends_with(".cmake") || name.ends_with(".cpp") ||
           name.ends_with(".h");
}

fs::file_time_type FileTime(const timespec& time) {
    using namespace std::chrono;
    // A timespec counts from the Unix epoch, which the file clock need not share. The conversion
    // makes these times comparable with those of fs::last_write_time.
    return fs::file_time_type::clock::from_sys(sys_seconds(seconds(time.tv_sec)) + nanoseconds(time.tv_nsec));
}

// FOLDER's newest input: a stat of each by its name in the folder, with no
// path to walk again (a run looks at some 170).
fs::file_time_type NewestIn(const fs::path& folder) {
    // The earliest time stands for nothing found, so a folder that cannot be opened or holds no
    // inputs never makes a target look stale.
    fs::file_time_type newest = fs::file_time_type::min();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return newest;
    while (const dirent* entry = ::readdir(dir)) {
        // A link counts as what it leads to, as the build takes it.
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        // The name is tested before the stat, so files that are not inputs cost no system call.
        if (!IsInput(entry->d_name)) continue;
        struct stat status;
        // Flags of 0 follow links. The type is checked again because a link or an entry of unknown
        // type may turn out to be a folder; a dangling link fails the stat and is skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
            newest = std::max(newest, FileTime(status.st_mtim));
        }
    }
    ::closedir(dir);
    return newest;
}

// The folders after TARGET on its line of the build's list; none without one.
std::optional<std::vector<std::string_view>> ListedFolders(std::string_view list, std::string_view target) {
    for (size_t at = 0; at < list.size();) {
        // A last line without a newline gives npos, which the min turns into the end of the list.
        const size_t end = std::min(list.find('\n', at), list.size());
        std::string_view line = list.substr(at, end - at);
        at = end + 1;
        // A blank or the line's end must follow the name, so that looking for "vgalab" does not
        // take the line of "vgalab-run".
        if (!line.starts_with(target) || (line.size() > target.size() && line[target.size()] != ' ')) continue;
        line.remove_prefix(target.size());
        // These are views into the list's text, valid only while the caller keeps that text alive
        // and unchanged.
        std::vector<std::string_view> folders;
        for (size_t word = line.find_first_not_of(' '); word != std::string_view::npos;
             word = line.find_first_not_of(' ', word)) {
            const size_t word_end = std::min(line.find(' ', word), line.size());
            folders.push_back(line.substr(word, word_end - word));
            word = word_end;
        }
        // The first matching line decides. A target with no folders gives an empty vector, which
        // differs from the nullopt of an unlisted one.
        return folders;
    }
    return std::nullopt;
}

fs::path Stamp(const Workbench& workbench, const std::string& target) {
    return workbench.build_dir / "launcher-stamps" / target;
}

// The script's commands for the launcher's own builds.
int RunBuildScript(const Workbench& workbench, const std::vector<std::string>& args) {
    // The build folder is passed on explicitly, so the script gets the one this workbench holds,
    // made absolute if it came from the environment.
    return RunScript(workbench, args, {{pc::kBuildDirVariable, workbench.build_dir.string()}}, "vgalab");
}

}  // namespace

Workbench FindWorkbench() {
    Workbench workbench{.source_dir = VGALAB_LAUNCHER_SOURCE_DIR, .build_dir = VGALAB_LAUNCHER_BUILD_DIR};
    // An empty variable counts as unset. A relative folder is fixed against the current directory
    // here, so a later change of directory cannot move it.
    if (const char* dir = std::getenv(pc::kBuildDirVariable); dir && *dir) workbench.build_dir = fs::absolute(dir);
    return workbench;
}

std::optional<std::vector<fs::path>> BuildInputs(const Workbench& workbench, const std::string& target) {
    std::ifstream list(workbench.build_dir / kBuildInputsList);
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string name;
        // The whole first word is compared, so a target whose name merely begins alike does not
        // match.
        if (!(words >> name) || name != target) continue;
        std::vector<fs::path> inputs;
        for (std::string folder; words >> folder;) {
            std::error_code error;
            fs::directory_iterator it((workbench.source_dir / folder).lexically_normal(), error), end;
            for (; !error && it != end; it.increment(error)) {
                if (it->is_regular_file(error) && IsInput(it->path().filename().string())) inputs.push_back(it->path());
            }
        }
        return inputs;
    }
    return std::nullopt;
}

std::optional<fs::file_time_type> InputTimes::Newest(const std::string& target) {
    // Read once and kept, since the folder views below point into it. A list that cannot be opened
    // reads as empty, and so lists no target.
    if (!list_) list_ = FileText(workbench_.build_dir / kBuildInputsList);
    const std::optional<std::vector<std::string_view>> folders = ListedFolders(*list_, target);
    if (!folders) return std::nullopt;
    fs::file_time_type newest = fs::file_time_type::min();
    for (const std::string_view folder : *folders) {
        // The map's transparent comparison looks a view up without making a string; only a folder
        // seen for the first time is copied in as a key.
        auto it = folders_.find(folder);
        if (it == folders_.end()) {
            it = folders_.emplace(folder, NewestIn((workbench_.source_dir / folder).lexically_normal())).first;
        }
        newest = std::max(newest, it->second);
    }
    return newest;
}

bool IsCurrent(const Workbench& workbench, const std::string& target, const std::vector<fs::path>& outputs,
               InputTimes& inputs) {
    std::error_code error;
    // Without CMake's cache the build folder is not configured, so nothing in it counts as
    // current.
    if (!fs::exists(workbench.build_dir / "CMakeCache.txt", error)) return false;
    fs::file_time_type built = fs::file_time_type::max();
    for (const fs::path& output : outputs) {
        const fs::file_time_type time = fs::last_write_time(output, error);
        if (error) return false;
        // The oldest output counts, since one left behind is enough to need a build. Starting from
        // the latest time lets the first output set the value.
        built = std::min(built, time);
    }
    for (const std::string& build : {target, std::string(kEverything)}) {
        const fs::file_time_type checked = fs::last_write_time(Stamp(workbench, build), error);
        // A stamp can only raise the time, and a missing one changes nothing. With outputs of
        // times 10 and 20, built is 10; a stamp of 30 raises it to 30, so an input of 25 is still
        // current.
        if (!error) built = std::max(built, checked);
    }
    const std::optional<fs::file_time_type> newest = inputs.Newest(target);
    // An unlisted target is never current, so it goes to the script. An input exactly as old as
    // the build counts as built.
    return newest && *newest <= built;
}

bool IsCurrent(const Workbench& workbench, const std::string& target, const std::vector<fs::path>& outputs) {
    InputTimes inputs(workbench);
    return IsCurrent(workbench, target, outputs, inputs);
}

int RunScript(const Workbench& workbench, const std::vector<std::string>& args, const EnvironmentChanges& environment,
              const std::string& who) {
    ChildSetup child;
    child.path = workbench.Script().string();
    child.args = args;
    child.environment = environment;
    const ChildEnd end = RunChild(child);
    // The script never started, so there is no exit code to pass on and the message has to come
    // from here.
    if (end.exec_error != 0) {
        std::fprintf(stderr, "%s: cannot run %s: %s\n", who.c_str(), child.path.c_str(), std::strerror(end.exec_error));
        return kBuildFailedExitCode;
    }
    if (end.signal != 0) EndAsChild(end);
    return end.exit_code;
}

fs::path Workbench::WebBuildDir() const {
    if (const char* dir = std::getenv(pc::kWebBuildDirVariable); dir && *dir) return fs::absolute(dir);
    return build_dir / "web";
}

int BuildWeb(const Workbench& workbench) { return RunBuildScript(workbench, {"_build_web"}); }

int InstallPackages(const Workbench& workbench, const std::string& set) {
    return RunBuildScript(workbench, {"_packages", set});
}

int Build(const Workbench& workbench, const std::string& target) {
    // Taken before the build: a source saved while it runs must count as newer.
    const fs::file_time_type started = fs::file_time_type::clock::now();
    std::vector<std::string> args{"_build"};
    // The script's build command without a name stands for the whole build, whose stamp is then
    // kept under kEverything.
    if (target != kEverything) args.push_back(target);
    // A failed build leaves the stamp alone, so it cannot make old outputs look current.
    if (const int code = RunBuildScript(workbench, args); code != 0) return code;
    const fs::path stamp = Stamp(workbench, target);
    std::error_code error;
    fs::create_directories(stamp.parent_path(), error);
    // Creates the file, whose time is then set back to the start. If a build runs from 100 to 110
    // and a source is saved at 105, the stamp of 100 leaves that source newer.
    std::ofstream{stamp};
    fs::last_write_time(stamp, started, error);
    return 0;
}

int RestartIfStale(const Workbench& workbench, char** argv, const std::string& self, InputTimes& inputs) {
    if (!std::getenv(kCheckLauncherVariable)) return 0;
    // Once: the executable built again starts unchecked.
    ::unsetenv(kCheckLauncherVariable);
    const fs::path path = workbench.BinDir() / self;
    // Returning 0 lets the caller carry on in this process; after a rebuild, a successful execv
    // never returns.
    if (IsCurrent(workbench, self, {path}, inputs)) return 0;
    if (const int code = Build(workbench, self); code != 0) return code;
    ::execv(path.c_str(), argv);
    // Reached only when execv failed, with errno still holding its reason.
    std::fprintf(stderr, "vgalab: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    return kNotRunnableExitCode;
}

int RestartIfStale(const Workbench& workbench, char** argv) {
    InputTimes inputs(workbench);
    return RestartIfStale(workbench, argv, kLauncherExecutable, inputs);
}

}  // namespace launcher
