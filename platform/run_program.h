// The one sequence that runs a program on a machine, for every front end:
// the machine made current, the program's main block called, its end caught
// and the machine finished.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace pc {

struct ProgramRun {
    void (*main_block)() = nullptr;
    FrontEnd* front_end = nullptr;  // null: headless
    // The page's module lives on after the run: memory run out ends the run
    // (kModuleFailedExitCode), where a native process would die of it.
    bool survive_out_of_memory = false;
    // After the machine is finished, while it is still current.
    std::function<void(Machine& machine, int exit_code)> after_finish = nullptr;
};

// Runs RUN on MACHINE; how the run ends, as Machine::EndingExitCode gives it.
// The machine is current during the call and not after it.
int RunProgram(Machine& machine, const ProgramRun& run);

}  // namespace pc
