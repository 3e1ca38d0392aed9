// A viewer's run as its tests watch it: Esc for its key, shots and trace on.
#pragma once

#include <unistd.h>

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

// Root may write to any file: run as an ordinary user, so that a read-only
// file is read-only to the program. Empty when the tests run as one already.
inline std::vector<std::string> AsOrdinaryUser() {
    if (::geteuid() != 0) return {};
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace vgalab_test
