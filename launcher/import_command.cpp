// ./vgalab import: builds vgalab-import when a source is newer and runs it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launcher/child.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "platform/host/settings_names.h"

namespace launcher {

int ImportCommand(const Workbench& workbench, const std::vector<std::string>& args, bool build) {
    constexpr const char* kTarget = "vgalab-import";
    const std::filesystem::path importer = workbench.BinDir() / kTarget;
    // With build false neither the currency check nor the build is done, and whatever
    // vgalab-import is already there is run.
    if (build && !IsCurrent(workbench, kTarget, {importer})) {
        if (const int code = Build(workbench, kTarget); code != 0) return code;
    }
    ChildSetup child;
    child.path = importer.string();
    child.args = args;
    child.environment[pc::kImportCommandVariable] = "./vgalab import";
    const ChildEnd end = RunChild(child);
    if (end.exec_error != 0) {
        std::fprintf(stderr, "vgalab import: cannot run %s: %s\n", child.path.c_str(), std::strerror(end.exec_error));
        // ENOENT means there is no importer to run, as can happen when building was turned off, so
        // it gets the build's exit code; other errors, such as EACCES, mean a file that will not
        // start.
        return end.exec_error == ENOENT ? kBuildFailedExitCode : kNotRunnableExitCode;
    }
    EndAsChild(end);
}

}  // namespace launcher
