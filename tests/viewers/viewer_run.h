// A viewer's run as its tests watch it: Esc for its key, shots and trace on.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace vgalab_test {

// program run in dir, the folder that holds its ICE2.BMP (or lacks it), under
// wrapper when one is given.
inline RunResult RunViewerIn(const std::string& program, const std::string& dir, const std::string& adapter = "",
                             const std::vector<std::string>& wrapper = {}) {
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.trace = true;
    options.working_dir = dir;
    options.adapter = adapter;
    options.wrapper = wrapper;
    return RunProgram(program, {}, options);
}

}  // namespace vgalab_test
