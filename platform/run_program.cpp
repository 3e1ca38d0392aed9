#include "platform/run_program.h"

#include <cstdio>
#include <new>

namespace pc {
namespace {

int Main(void (*main_block)()) {
    try {
        main_block();
    } catch (const ProgramEnd& end) {
        return end.exit_code;
    }
    return 0;
}

// Caught only where asked: elsewhere the process dies where memory ran out,
// which is where a fuzzer's or a debugger's report should point.
int MainSurvivingOutOfMemory(Machine& machine, void (*main_block)()) {
    try {
        return Main(main_block);
    } catch (const std::bad_alloc&) {
        machine.FlushConsole();
        std::fprintf(stderr, "vgalab: out of memory: the run cannot go on\n");
        return kModuleFailedExitCode;
    }
}

}  // namespace

int RunProgram(Machine& machine, const ProgramRun& run) {
    SetCurrentMachine(&machine);
    machine.SetFrontEnd(run.front_end);
    const int exit_code =
        run.survive_out_of_memory ? MainSurvivingOutOfMemory(machine, run.main_block) : Main(run.main_block);
    machine.Finish();
    if (run.after_finish) run.after_finish(machine, exit_code);
    machine.SetFrontEnd(nullptr);
    SetCurrentMachine(nullptr);
    return machine.EndingExitCode(exit_code);
}

}  // namespace pc
