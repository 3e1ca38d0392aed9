/*
 * Runs the demo command: it refuses a request it cannot meet, builds what is needed, then hands
 * over to PlayTour or WriteDemoPage. DemoCommand owns the one StopSignals object and passes it
 * down by reference, so a signal noted while the steps run is still known when they return. The
 * small functions between them settle what one run of a programs list line is: the picture it
 * shows, its child setup, whether its end stops the demo, and its exit code.
 */
#include "gallery/demo_command.h"

#include <cstdio>
#include <cstdlib>

#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/picture_folder.h"
#include "platform/outputs/output_file.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

std::vector<fs::path> ProgramPaths(const Workbench& workbench, const ProgramsList& list) {
    std::vector<fs::path> paths;
    for (const std::string& name : list.Names()) paths.push_back(workbench.BinDir() / name);
    return paths;
}

// Whether PATH is FOLDER or below it, whatever names and links lead to either.
bool IsWithin(const fs::path& path, const fs::path& folder) {
    const fs::path real_folder = pc::RealPlace(folder);
    // Climbs from the path towards the root, which is its own parent and so ends the loop.
    // equivalent() gives false on an error, so a folder that does not exist yet is still matched
    // by its path.
    for (fs::path at = pc::RealPlace(path);; at = at.parent_path()) {
        std::error_code error;
        if (at == real_folder || fs::equivalent(at, real_folder, error)) return true;
        if (at == at.parent_path()) return false;
    }
}

}  // namespace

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
    // Applied last, so a setting in the line replaces the seed or the keys set above.
    for (const auto& [variable, value] : line.call.settings) child.environment[variable] = value;
    return child;
}

bool EndsTheDemo(const ChildEnd& end, StopSignals& stop) {
    stop.Note(end.signal);
    return stop.Came() != 0;
}

int DemoExitCode(const ChildEnd& end) {
    // A signal is looked at first, then a failure to start; exit_code counts only when neither
    // happened.
    return end.signal != 0 ? SignalExitCode(end.signal) : end.exec_error != 0 ? kNotStartedExitCode : end.exit_code;
}

fs::path DemoOut(const Workbench& workbench, const DemoRequest& request) {
    return request.out_dir.empty() ? workbench.source_dir / "out" / "demo" : fs::absolute(request.out_dir);
}

namespace {

int DemoSteps(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request, StopSignals& stop) {
    if (request.build && !IsCurrent(workbench, "programs", ProgramPaths(workbench, list))) {
        if (const int code = Build(workbench, "programs"); code != 0) return code;
    }
    // The tour returns here, so a windowed demo does not wait for the web build.
    if (request.window) return PlayTour(workbench, list, stop);
    // The players: the programs built for the browser.
    if (request.build) {
        if (const int code = BuildWeb(workbench); code != 0) return code;
    }
    return WriteDemoPage(workbench, list, request, stop);
}

}  // namespace

int DemoCommand(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request) {
    // A variable that is set but empty still counts as a display here.
    if (request.window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vgalab demo --window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return kUsageExitCode;
    }
    // The page's folder is replaced whole, picture and all, by the next demo.
    if (const fs::path out = DemoOut(workbench, request);
        !request.screenshot.empty() && IsWithin(request.screenshot, out)) {
        std::fprintf(stderr,
                     "vgalab demo --screenshot: %s is in the page's folder %s, which the demo replaces whole: "
                     "give a path outside it\n",
                     request.screenshot.c_str(), pc::RealPlace(out).c_str());
        return kUsageExitCode;
    }
    StopSignals stop;
    // The code is held until stop has been asked: a signal noted meanwhile outranks it, even when
    // the steps returned 0.
    const int code = DemoSteps(workbench, list, request, stop);
    // What the demo made and did not finish is gone by now, its children too.
    if (stop.Came() != 0) EndAsChild({.signal = stop.Came()});
    return code;
}

}  // namespace launcher
