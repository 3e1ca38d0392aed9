// The launcher's command line: ./vgalab COMMAND [OPTIONS] [ARGS], one
// option parser per command, and the one-line messages for bad usage.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/exit_codes.h"

namespace launcher {

enum class Command { kTest, kDemo, kRun, kBuild, kBench, kHelp };

struct RunRequest {
    std::string name;
    std::vector<std::string> args;                // the program's, unchanged
    std::map<std::string, std::string> settings;  // the VGALAB_ variables the options set
    bool build = true;
};

struct DemoRequest {
    bool window = false;
    std::string out_dir;  // empty: out/demo in the source tree
    bool build = true;
};

struct BenchRequest {
    std::string filter;
    bool build = true;
};

struct CommandLine {
    Command command = Command::kRun;
    RunRequest run;
    DemoRequest demo;
    BenchRequest bench;
    std::vector<std::string> test_args;  // for the script, which runs the tests
    // Set when the launcher ends at once: 0 with help for standard output,
    // kUsageExitCode with one line for standard error.
    std::optional<int> exit_code;
    std::string text;
    // One-line notes for standard error; the command goes on unchanged.
    std::vector<std::string> notes;
};

// ARGS without argv[0]; PROGRAMS are the names `run` accepts.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& programs);

}  // namespace launcher
