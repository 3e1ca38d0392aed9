// build/bin/vgalab-launcher: what ./vgalab hands over to once it has built it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gallery/demo_command.h"
#include "launcher/child.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/start.h"
#include "launcher/workbench.h"

namespace {

// run is vgalab-run's, which the script starts for it: the same command line
// there, once this executable is current (and with it vgalab-run, built with it).
int RunInItsOwnExecutable(const launcher::Workbench& workbench, int argc, char** argv) {
    const std::string run = (workbench.BinDir() / launcher::kRunExecutable).string();
    // Only a missing executable is built here; whether an existing one is stale is not asked, so
    // callers must have settled that before.
    if (!launcher::IsExecutable(run)) {
        if (const int code = launcher::Build(workbench, launcher::kRunExecutable); code != 0) return code;
    }
    // Skips only the launcher's own name, so the word run stays as the first argument. The call
    // comes back only when the exec failed, with the errno value.
    const int error = launcher::ExecInPlace(run, std::vector<std::string>(argv + 1, argv + argc));
    std::fprintf(stderr, "vgalab: cannot run %s: %s\n", run.c_str(), std::strerror(error));
    return launcher::kNotRunnableExitCode;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace launcher;
    const Workbench workbench = FindWorkbench();
    InputTimes inputs(workbench);
    // Taken before StartCommand, so the rest of a run command line is passed on without being
    // parsed here.
    if (argc > 1 && std::strcmp(argv[1], "run") == 0) {
        if (const int code = RestartIfStale(workbench, argv, kLauncherExecutable, inputs); code != 0) return code;
        return RunInItsOwnExecutable(workbench, argc, argv);
    }
    const Start start = StartCommand(workbench, argc, argv, kLauncherExecutable, inputs);
    // Tests whether a code is present, not its value: a present 0 also ends the launcher here,
    // with success.
    if (start.exit_code) return *start.exit_code;
    const CommandLine& line = start.line;
    const ProgramsList& list = start.list;
    switch (line.command) {
        // Reached only when StartCommand settles on run although the first argument is not that
        // word.
        case Command::kRun: return RunInItsOwnExecutable(workbench, argc, argv);
        case Command::kDemo: return Finished(DemoCommand(workbench, list, line.demo));
        case Command::kBuild: return Finished(BuildCommand(workbench, list));
        case Command::kBench: return Finished(BenchCommand(workbench, line.bench));
        case Command::kFuzz: return Finished(FuzzCommand(workbench, line.fuzz));
        // No break follows, so this relies on TestCommand not returning; if it did, control would
        // go on into the import case.
        case Command::kTest: TestCommand(workbench, line.test_args);
        case Command::kImport: return Finished(ImportCommand(workbench, line.import_args, line.import_build));
        case Command::kHelp: break;
    }
    return kUsageExitCode;
}
