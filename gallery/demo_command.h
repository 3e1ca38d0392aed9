// ./vgalab demo in its parts: what a demo run of a programs.txt line is, to
// both of them (demo_command.cpp), playing the tour in the window
// (demo_tour.cpp), and writing the page (demo_write.cpp).
#pragma once

#include <filesystem>
#include <string>

#include "launcher/child.h"
#include "launcher/command_line.h"
#include "launcher/programs_list.h"
#include "launcher/signals.h"
#include "launcher/workbench.h"

namespace launcher {

// ./vgalab demo: the tour in the window, or the page.
int DemoCommand(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request);

// Each demo run's seed, unless its line gives one: noisy runs repeat.
constexpr const char* kDemoSeed = "1";

// The page's folder: --out, else out/demo in the source tree.
std::filesystem::path DemoOut(const Workbench& workbench, const DemoRequest& request);

// The picture a demo run shows: its --picture, else its first argument.
std::string ShownPicture(const ProgramLine& line);

// A demo run of LINE, as `run` starts it from the source folder.
ChildSetup DemoRunChild(const Workbench& workbench, const ProgramLine& line);

// Whether the demo ends after a run that ended so: one of StopSignals' four
// came to the launcher, or ended the run (noted in STOP for the demo to end by).
bool EndsTheDemo(const ChildEnd& end, StopSignals& stop);

// The run's code as a shell would give it.
int DemoExitCode(const ChildEnd& end);

// demo --window: the tour in the window, one run after the other; no page
// is written, and the one there is stays.
int PlayTour(const Workbench& workbench, const ProgramsList& list, StopSignals& stop);

// The page: each run headless, Jobs() of them side by side, its pictures,
// recording and output beside the page, swapped in whole for the old page
// when complete; then --check and --screenshot. Returns early, having
// removed what it made, once STOP says the demo ends.
int WriteDemoPage(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request,
                  StopSignals& stop);

}  // namespace launcher
