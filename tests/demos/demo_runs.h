// A demo run as the demos' tests look at it: headless, with every shown
// picture and the trace of its BIOS calls and port writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/run.h"

namespace vgalab_test {

inline RunResult RunDemo(const std::string& name, const std::string& keys = "Esc",
                         std::optional<uint64_t> seed = std::nullopt) {
    RunOptions options;
    options.keys = keys;
    options.shots = true;
    options.trace = true;
    options.seed = seed;
    return RunProgram(name, {}, options);
}

}  // namespace vgalab_test
