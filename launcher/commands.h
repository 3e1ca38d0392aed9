// The launcher's commands; each returns the launcher's exit code.
#pragma once

#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/programs_list.h"
#include "launcher/workbench.h"

namespace launcher {

// In run_command.cpp; INPUTS for a check that shares folders with one before.
int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request, InputTimes& inputs);
int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request);
int BuildCommand(const Workbench& workbench, const ProgramsList& list);
int BenchCommand(const Workbench& workbench, const BenchRequest& request);
// bench --peers, once the benchmarks are built (launcher/peers_command.cpp).
int PeersCommand(const Workbench& workbench, const std::filesystem::path& bench, const BenchRequest& request);
// In fuzz_command.cpp.
int FuzzCommand(const Workbench& workbench, const FuzzRequest& request);
// Builds build/bin/vgalab-import when stale (if BUILD) and runs it with ARGS: its exit code.
int ImportCommand(const Workbench& workbench, const std::vector<std::string>& args, bool build);
// The tests are the script's: it runs them, in place of the launcher.
[[noreturn]] void TestCommand(const Workbench& workbench, const std::vector<std::string>& args);

}  // namespace launcher
