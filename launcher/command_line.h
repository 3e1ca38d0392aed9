// The launcher's command line: ./vgalab COMMAND [OPTIONS] [ARGS], one
// option parser per command, and the one-line messages for bad usage.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/exit_codes.h"

namespace launcher {

enum class Command { kTest, kDemo, kRun, kBuild, kBench, kHelp, kImport, kFuzz };

struct RunRequest {
    std::string name;
    std::vector<std::string> args;                // the program's, unchanged
    std::map<std::string, std::string> settings;  // the VGALAB_ variables the options set
    std::string picture;                          // --picture FILE: the program's ICE2.BMP
    bool build = true;
};

struct DemoRequest {
    bool window = false;
    std::string out_dir;  // empty: out/demo in the source tree
    bool build = true;
    bool aspect_shots = false;  // the runs' pictures enlarged to 4:3
    bool check = false;         // then the page as a browser shows it (gallery/page_check.h)
    std::string screenshot;     // then a picture of the page's top there (gallery/page_picture.h); empty: none
};

struct BenchRequest {
    std::string filter;
    bool build = true;
    bool peers = false;  // the filter passes beside the peer library's
    bool sweep = false;  // with peers: every radius 1 to 99
};

// ./vgalab fuzz [SECONDS] [NAME...]
struct FuzzRequest {
    int seconds = 60;                // each target's
    std::vector<std::string> names;  // empty: every target
    bool build = true;
};
// SECONDS first when it is a number, then the names; false with a message.
bool ParseFuzzArguments(const std::vector<std::string>& args, FuzzRequest* request, std::string* error);

struct CommandLine {
    Command command = Command::kRun;
    RunRequest run;
    DemoRequest demo;
    BenchRequest bench;
    FuzzRequest fuzz;
    std::vector<std::string> test_args;  // for the script, which runs the tests
    std::vector<std::string> import_args;  // for vgalab-import, unchanged
    bool import_build = true;              // false after a first --no-build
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
