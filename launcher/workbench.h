// Where the launcher works, and keeping what it runs built: the script
// (./vgalab) installs the packages, configures and builds; the launcher asks
// it to only when a source is newer than what it would run.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/child.h"

namespace launcher {

struct Workbench {
    std::filesystem::path source_dir;
    std::filesystem::path build_dir;

    std::filesystem::path BinDir() const { return build_dir / "bin"; }
    std::filesystem::path Script() const { return source_dir / "vgalab"; }
    std::filesystem::path ProgramsListPath() const { return source_dir / "programs.txt"; }
    // The browser build (web/): VGALAB_WEB_BUILD_DIR, else web/ in the build folder.
    std::filesystem::path WebBuildDir() const;
};

// The tree the launcher was built from, and VGALAB_BUILD_DIR or else the
// build folder it was built in.
Workbench FindWorkbench();

// The target of a whole build, as CMake names it.
constexpr const char* kEverything = "all";

// The build's list of the folders that feed each target, written when it is
// configured (cmake/units.cmake): a line "target folder...".
constexpr const char* kBuildInputsList = "build-inputs.txt";

// TARGET's inputs by that list: the sources, headers and CMake files in its
// folders. None when the build lists no such target.
std::optional<std::vector<std::filesystem::path>> BuildInputs(const Workbench& workbench, const std::string& target);

// The newest input of each folder of the build's list, each folder read once
// however many targets' checks share it (a run's program and vgalab-run
// itself share the platform's). For one check, or several with no build
// between them: a build may leave newer sources.
class InputTimes {
  public:
    explicit InputTimes(const Workbench& workbench) : workbench_(workbench) {}

    // The newest time of TARGET's inputs (the earliest time there is when it
    // has none); none when the build lists no such target.
    std::optional<std::filesystem::file_time_type> Newest(const std::string& target);

  private:
    const Workbench& workbench_;
    std::optional<std::string> list_;  // build-inputs.txt, read at the first check
    std::map<std::string, std::filesystem::file_time_type, std::less<>> folders_;
};

// True when every output exists and is newer than every input of TARGET, or
// than the launcher's last build of TARGET or of everything (a build that
// changed nothing leaves the outputs as old as they were).
bool IsCurrent(const Workbench& workbench, const std::string& target,
               const std::vector<std::filesystem::path>& outputs, InputTimes& inputs);
bool IsCurrent(const Workbench& workbench, const std::string& target,
               const std::vector<std::filesystem::path>& outputs);

// Makes TARGET through the script, and records when: 0, or the script's exit
// code after its message. A build ended by a signal ends the launcher alike.
int Build(const Workbench& workbench, const std::string& target);

// Set by ./vgalab when it hands over: the launcher checks itself first.
constexpr const char* kCheckLauncherVariable = "VGALAB_CHECK_LAUNCHER";

// The launcher's executables: every command, and run alone.
constexpr const char* kLauncherExecutable = "vgalab-launcher";
constexpr const char* kRunExecutable = "vgalab-run";

// When ./vgalab handed over to SELF (an executable of the launcher's) older
// than its sources: builds it and starts it again in place with ARGV, or
// returns the script's exit code (or kNotRunnableExitCode) after its message.
// 0 when SELF is current or was not handed over to.
int RestartIfStale(const Workbench& workbench, char** argv, const std::string& self, InputTimes& inputs);
int RestartIfStale(const Workbench& workbench, char** argv);

// Has the script build the browser build, installing emscripten when missing:
// 0, or the script's exit code after its message.
int BuildWeb(const Workbench& workbench);

// Has the script install the packages of SET ("bench"): 0, or its exit code
// after its message.
int InstallPackages(const Workbench& workbench, const std::string& set);

// The script's command ARGS, with ENVIRONMENT over the launcher's; it prints
// its own messages: 0, or its exit code; kBuildFailedExitCode after a line
// that WHO ("vgalab fuzz") begins when it cannot be run. A script ended by a
// signal ends the launcher alike.
int RunScript(const Workbench& workbench, const std::vector<std::string>& args, const EnvironmentChanges& environment,
              const std::string& who);

}  // namespace launcher
