// demo --window: the tour, each run of programs.txt in the window in turn.
#include <cstdio>

#include "gallery/demo_command.h"
#include "launcher/exit_codes.h"
#include "launcher/picture_folder.h"
#include "platform/exit_codes.h"
#include "platform/host/settings_names.h"

namespace launcher {

int PlayTour(const Workbench& workbench, const ProgramsList& list, StopSignals& stop) {
    for (const ProgramLine& line : list.lines) {
        if (stop.Came() != 0) return SignalExitCode(stop.Came());
        if (!IsExecutable(workbench.BinDir() / line.name)) continue;
        ChildSetup child = DemoRunChild(workbench, line);
        PictureFolder picture;
        std::string why;
        if (!line.call.picture.empty() && !picture.Make(workbench.source_dir / line.call.picture, &why)) {
            std::fprintf(stderr, "vgalab demo: --picture %s: %s\n", line.call.picture.c_str(), why.c_str());
            continue;
        }
        child.working_dir = picture.Path().string();
        std::fprintf(stderr, "%s: %s\n", line.name.c_str(), line.caption.c_str());
        // Strings, not the literals: GCC 12 sees an overlap (-Wrestrict) in the literals' assignment.
        child.environment[pc::kHeadlessVariable] = std::string("0");
        child.environment[pc::kWindowVariable] = std::string("1");
        child.output_path = "/dev/null";
        const ChildEnd end = RunChild(child);
        if (EndsTheDemo(end, stop)) return SignalExitCode(stop.Came());
        if (DemoExitCode(end) == pc::kBadSettingExitCode) return kUsageExitCode;  // no window after all: its message says why
    }
    return 0;
}

}  // namespace launcher
