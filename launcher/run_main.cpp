// build/bin/vgalab-run: ./vgalab run, which the script starts for it. It links
// what a run needs alone, statically, so that its start costs little beside
// the program's; the other commands are vgalab-launcher's.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/child.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/start.h"
#include "launcher/workbench.h"

int main(int argc, char** argv) {
    using namespace launcher;
    const Workbench workbench = FindWorkbench();
    // Its own check and the program's share the platform's folders: each is read once.
    InputTimes inputs(workbench);
    const Start start = StartCommand(workbench, argc, argv, kRunExecutable, inputs);
    if (start.exit_code) return *start.exit_code;
    if (start.line.command == Command::kRun) return Finished(RunCommand(workbench, start.list, start.line.run, inputs));
    const std::string launcher = (workbench.BinDir() / kLauncherExecutable).string();
    const int error = ExecInPlace(launcher, std::vector<std::string>(argv + 1, argv + argc));
    std::fprintf(stderr, "vgalab: cannot run %s: %s\n", launcher.c_str(), std::strerror(error));
    return kNotRunnableExitCode;
}
