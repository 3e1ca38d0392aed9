/*
 * Prepares and starts the demo, and says how one program of it is run and how its end is judged.
 * DemoCommand works in stages, display check, build of the programs, then either the tour in a
 * window or the browser build and the page, and a stage that fails returns its code at once. The
 * other functions turn a line of the programs list into a child process and a child's end into an
 * exit code.
 */
#include "launcher/demo_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/picture_folder.h"
#include "platform/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

std::vector<fs::path> ProgramPaths(const Workbench& workbench, const ProgramsList& list) {
    std::vector<fs::path> paths;
    for (const std::string& name : list.Names()) paths.push_back(workbench.BinDir() / name);
    return paths;
}

}  // namespace

// An explicit picture wins; otherwise the first argument stands for it, whatever that argument is.
// With neither, the result is empty.
std::string ShownPicture(const ProgramLine& line) {
    if (!line.call.picture.empty()) return line.call.picture;
    return line.call.args.empty() ? std::string() : line.call.args.front();
}

ChildSetup DemoRunChild(const Workbench& workbench, const ProgramLine& line) {
    ChildSetup child;
    child.path = (workbench.BinDir() / line.name).string();
    child.input_from_null = true;
    child.args = ArgumentsFrom(workbench.source_dir, line.call.args);
    child.environment[pc::kKeysVariable] = line.keys;
    // A string, not the literal: GCC 12 sees an overlap (-Wrestrict) in the literal's assignment.
    child.environment[pc::kSeedVariable] = std::string(kDemoSeed);
    // The line's own settings go in last, so one that names the keys or seed variable replaces the
    // value set above.
    for (const auto& [variable, value] : line.call.settings) child.environment[variable] = value;
    return child;
}

bool EndsTheDemo(const ChildEnd& end) { return end.signal == SIGINT || end.signal == SIGTERM || end.signal == SIGHUP; }

int DemoExitCode(const ChildEnd& end) {
    // The order matters: a signal is looked at first, then a failed start, and the child's exit
    // code counts only when neither happened.
    return end.signal != 0 ? SignalExitCode(end.signal) : end.exec_error != 0 ? kNotStartedExitCode : end.exit_code;
}

int DemoCommand(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request) {
    if (request.window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vgalab demo --window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return kUsageExitCode;
    }
    if (request.build && !IsCurrent(workbench, "programs", ProgramPaths(workbench, list))) {
        if (const int code = Build(workbench, "programs"); code != 0) return code;
    }
    // The tour returns here, so a demo in a window never waits for the browser build.
    if (request.window) return PlayTour(workbench, list);
    // The players: the programs built for the browser.
    if (request.build) {
        if (const int code = BuildWeb(workbench); code != 0) return code;
    }
    return WriteDemoPage(workbench, list, request);
}

}  // namespace launcher
