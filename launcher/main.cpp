// build/bin/vgalab-launcher: what ./vgalab hands over to once it has built it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gallery/demo_command.h"
#include "launcher/command_line.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/programs_list.h"
#include "launcher/workbench.h"

namespace {

// What was printed and could not be written fails the command, as a lost shot
// or trace fails a program: 74 in place of its code.
int Finished(int exit_code) {
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return exit_code;
    std::fprintf(stderr, "vgalab: the output could not be written%s%s\n", flushed ? "" : ": ",
                 flushed ? "" : std::strerror(error));
    return launcher::kOutputLostExitCode;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace launcher;
    const Workbench workbench = FindWorkbench();
    if (const int code = RestartIfStale(workbench, argv); code != 0) return code;
    ProgramsList list;
    std::string error;
    if (!ReadProgramsList(workbench.ProgramsListPath().string(), &list, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        return kBadListExitCode;
    }
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), list.Names());
    if (line.exit_code) {
        std::fputs(line.text.c_str(), *line.exit_code == 0 ? stdout : stderr);
        if (!line.text.ends_with('\n')) std::fputc('\n', *line.exit_code == 0 ? stdout : stderr);
        return Finished(*line.exit_code);
    }
    for (const std::string& note : line.notes) std::fprintf(stderr, "%s\n", note.c_str());
    switch (line.command) {
        case Command::kRun: return Finished(RunCommand(workbench, list, line.run));
        case Command::kDemo: return Finished(DemoCommand(workbench, list, line.demo));
        case Command::kBuild: return Finished(BuildCommand(workbench, list));
        case Command::kBench: return Finished(BenchCommand(workbench, line.bench));
        case Command::kFuzz: return Finished(FuzzCommand(workbench, line.fuzz));
        case Command::kTest: TestCommand(workbench, line.test_args);
        case Command::kImport: return Finished(ImportCommand(workbench, line.import_args, line.import_build));
        case Command::kHelp: break;
    }
    return kUsageExitCode;
}
