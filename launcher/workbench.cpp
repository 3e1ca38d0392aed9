#include "launcher/workbench.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launcher/child.h"
#include "launcher/exit_codes.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

bool IsInput(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string extension = file.extension().string();
    return name == "CMakeLists.txt" || name == "programs.txt" || extension == ".cmake" || extension == ".cpp" ||
           extension == ".h";
}

fs::path Stamp(const Workbench& workbench, const std::string& target) {
    return workbench.build_dir / "launcher-stamps" / target;
}

// The script's commands for the launcher's own builds.
int RunBuildScript(const Workbench& workbench, const std::vector<std::string>& args) {
    return RunScript(workbench, args, {{pc::kBuildDirVariable, workbench.build_dir.string()}}, "vgalab");
}

}  // namespace

Workbench FindWorkbench() {
    Workbench workbench{.source_dir = VGALAB_LAUNCHER_SOURCE_DIR, .build_dir = VGALAB_LAUNCHER_BUILD_DIR};
    if (const char* dir = std::getenv(pc::kBuildDirVariable); dir && *dir) workbench.build_dir = fs::absolute(dir);
    return workbench;
}

std::optional<std::vector<fs::path>> BuildInputs(const Workbench& workbench, const std::string& target) {
    std::ifstream list(workbench.build_dir / kBuildInputsList);
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name != target) continue;
        std::vector<fs::path> inputs;
        for (std::string folder; words >> folder;) {
            std::error_code error;
            fs::directory_iterator it((workbench.source_dir / folder).lexically_normal(), error), end;
            for (; !error && it != end; it.increment(error)) {
                if (it->is_regular_file(error) && IsInput(it->path())) inputs.push_back(it->path());
            }
        }
        return inputs;
    }
    return std::nullopt;
}

bool IsCurrent(const Workbench& workbench, const std::string& target, const std::vector<fs::path>& outputs) {
    std::error_code error;
    if (!fs::exists(workbench.build_dir / "CMakeCache.txt", error)) return false;
    fs::file_time_type built = fs::file_time_type::max();
    for (const fs::path& output : outputs) {
        const fs::file_time_type time = fs::last_write_time(output, error);
        if (error) return false;
        built = std::min(built, time);
    }
    for (const std::string& build : {target, std::string(kEverything)}) {
        const fs::file_time_type checked = fs::last_write_time(Stamp(workbench, build), error);
        if (!error) built = std::max(built, checked);
    }
    const std::optional<std::vector<fs::path>> inputs = BuildInputs(workbench, target);
    if (!inputs) return false;
    for (const fs::path& input : *inputs) {
        if (fs::last_write_time(input, error) > built && !error) return false;
    }
    return true;
}

int RunScript(const Workbench& workbench, const std::vector<std::string>& args, const EnvironmentChanges& environment,
              const std::string& who) {
    ChildSetup child;
    child.path = workbench.Script().string();
    child.args = args;
    child.environment = environment;
    const ChildEnd end = RunChild(child);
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
    if (target != kEverything) args.push_back(target);
    if (const int code = RunBuildScript(workbench, args); code != 0) return code;
    const fs::path stamp = Stamp(workbench, target);
    std::error_code error;
    fs::create_directories(stamp.parent_path(), error);
    std::ofstream{stamp};
    fs::last_write_time(stamp, started, error);
    return 0;
}

int RestartIfStale(const Workbench& workbench, char** argv) {
    if (!std::getenv(kCheckLauncherVariable)) return 0;
    // Once: the launcher built again starts unchecked.
    ::unsetenv(kCheckLauncherVariable);
    const fs::path self = workbench.BinDir() / "vgalab-launcher";
    if (IsCurrent(workbench, "vgalab-launcher", {self})) return 0;
    if (const int code = Build(workbench, "vgalab-launcher"); code != 0) return code;
    ::execv(self.c_str(), argv);
    std::fprintf(stderr, "vgalab: cannot run %s: %s\n", self.c_str(), std::strerror(errno));
    return kNotRunnableExitCode;
}

}  // namespace launcher
