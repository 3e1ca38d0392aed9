// ./vgalab fuzz: the fuzz build (clang, libFuzzer, ASan + UBSan) in
// build-fuzz/, then each target for SECONDS on a working copy of its corpus
// in out/fuzz/NAME/, the targets side by side, and one line per target.
// Here the command in its steps: the names checked, the build, the runs made
// ready (launcher/fuzz_run.h), and the runs scheduled.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "launcher/child.h"
#include "launcher/command_line.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/fuzz_run.h"
#include "launcher/nearest_name.h"
#include "launcher/text.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

fs::path FuzzBuildDir(const Workbench& workbench) {
    if (const char* dir = std::getenv(pc::kFuzzBuildDirVariable); dir && *dir) return fs::absolute(dir);
    return workbench.source_dir / "build-fuzz";
}

// The targets the fuzz build would make, from the lines that declare them in
// fuzz/CMakeLists.txt: the names a command line is checked against before
// anything is installed or built. Empty when that file cannot be read.
std::vector<std::string> DeclaredTargets(const fs::path& source_dir) {
    constexpr std::string_view kDeclaration = "vgalab_fuzz_target(";
    std::vector<std::string> names;
    std::ifstream in(source_dir / "fuzz" / "CMakeLists.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(kDeclaration)) continue;
        const size_t start = kDeclaration.size();
        const std::string name = line.substr(start, line.find_first_of(" )", start) - start);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

// The targets the fuzz build made, from its list.
std::vector<std::string> BuiltTargets(const fs::path& build_dir) {
    std::vector<std::string> names;
    std::ifstream in(build_dir / "fuzz" / "targets.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

// 0, or kUsageExitCode after a line naming the first of NAMES that is not among KNOWN.
int CheckNames(const std::vector<std::string>& names, const std::vector<std::string>& known) {
    for (const std::string& name : names) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        const std::string guess = DidYouMean(name, known);
        std::fprintf(stderr, "vgalab fuzz: %s is not a fuzz target%s (%s)\n", name.c_str(),
                     guess.empty() ? "" : ("; " + guess).c_str(), JoinNames(known).c_str());
        return kUsageExitCode;
    }
    return 0;
}

// The runs, JOBS at a time, each target's line as its run ends: the
// command's exit code.
int RunSideBySide(std::vector<FuzzRun>& runs, size_t jobs, int seconds) {
    SignalForwarder forwarder(jobs);
    size_t next = 0, running = 0;
    bool fault = false, interrupted = false;
    const auto ended = [&](FuzzRun& run) {
        const FuzzOutcome outcome = ReportFuzzRun(run);
        fault |= outcome == FuzzOutcome::kFault;
        interrupted |= outcome == FuzzOutcome::kInterrupted;
    };
    while (next < runs.size() || running > 0) {
        while (next < runs.size() && running < jobs) {
            FuzzRun& run = runs[next++];
            run.pid = StartChild(FuzzerChild(run, seconds), forwarder, &run.end.exec_error);
            if (run.pid > 0) {
                ++running;
            } else {
                ended(run);
            }
        }
        if (running == 0) continue;
        const std::optional<EndedChild> child = WaitForChild(-1, forwarder);
        if (!child) break;
        for (FuzzRun& run : runs) {
            if (run.pid != child->pid) continue;
            run.pid = -1;
            run.end = child->end;
            --running;
            ended(run);
        }
    }
    if (fault) return kFailedExitCode;
    return interrupted ? SignalExitCode(SIGINT) : 0;
}

}  // namespace

int FuzzCommand(const Workbench& workbench, const FuzzRequest& request) {
    const fs::path build_dir = FuzzBuildDir(workbench);
    // A bad name is known before clang is installed and the targets built.
    if (const std::vector<std::string> declared = DeclaredTargets(workbench.source_dir); !declared.empty()) {
        if (const int code = CheckNames(request.names, declared); code != 0) return code;
    }
    if (request.build) {
        if (const int code = InstallPackages(workbench, "fuzz"); code != 0) return code;
        // The script builds build-fuzz/ with clang; it prints its own messages.
        if (const int code = RunScript(workbench, {"_build_fuzz"}, {{pc::kFuzzBuildDirVariable, build_dir.string()}},
                                       "vgalab fuzz");
            code != 0) {
            return code;
        }
    }
    const std::vector<std::string> known = BuiltTargets(build_dir);
    if (known.empty()) {
        std::fprintf(stderr, "vgalab fuzz: no fuzz targets are built in %s\n", build_dir.c_str());
        return kBuildFailedExitCode;
    }
    const std::vector<std::string> names = request.names.empty() ? known : request.names;
    if (const int code = CheckNames(names, known); code != 0) return code;
    std::vector<FuzzRun> runs;
    for (const std::string& name : names) {
        if (std::any_of(runs.begin(), runs.end(), [&](const FuzzRun& r) { return r.name == name; })) continue;
        FuzzRun run;
        if (const int code = PrepareFuzzRun(workbench.source_dir, build_dir, name, &run); code != 0) return code;
        runs.push_back(std::move(run));
    }
    const size_t jobs = std::min(runs.size(), Jobs());
    std::fprintf(stderr, "vgalab fuzz: %zu target%s for %d s each, %zu at a time (logs in %s)\n", runs.size(),
                 runs.size() == 1 ? "" : "s", request.seconds, jobs, (workbench.source_dir / "out" / "fuzz").c_str());
    return RunSideBySide(runs, jobs, request.seconds);
}

}  // namespace launcher
