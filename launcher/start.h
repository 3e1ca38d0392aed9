// What both of the launcher's executables do first, and how they end: the
// check of themselves, programs.txt and the command line.
#pragma once

#include <optional>
#include <string>

#include "launcher/command_line.h"
#include "launcher/programs_list.h"
#include "launcher/workbench.h"

namespace launcher {

struct Start {
    ProgramsList list;
    CommandLine line;
    std::optional<int> exit_code;  // set when the executable ends at once, its messages printed
};

// SELF (kLauncherExecutable, kRunExecutable) started with ARGV: current, or
// built and started again; then programs.txt read and the command line
// parsed, with its help, usage message or notes printed.
Start StartCommand(const Workbench& workbench, int argc, char** argv, const std::string& self, InputTimes& inputs);

// What was printed and could not be written fails the command, as a lost shot
// or trace fails a program: kOutputLostExitCode in place of EXIT_CODE.
int Finished(int exit_code);

}  // namespace launcher
