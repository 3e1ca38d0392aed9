// The launcher's commands; each returns the launcher's exit code.
#pragma once

#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/programs_list.h"
#include "launcher/workbench.h"

namespace launcher {

int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request);
int DemoCommand(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request);
int BuildCommand(const Workbench& workbench, const ProgramsList& list);
int BenchCommand(const Workbench& workbench, const BenchRequest& request);
// The tests are the script's: it runs them, in place of the launcher.
[[noreturn]] void TestCommand(const Workbench& workbench, const std::vector<std::string>& args);

}  // namespace launcher
