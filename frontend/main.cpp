// The process around a program: settings from the environment, one machine,
// the program's main block, and the one place where every run ends.
#include <csignal>
#include <cstdio>
#include <string>

#include "frontend/factory.h"
#include "platform/machine.h"
#include "platform/pc.h"

int main(int argc, char** argv) {
    // A console nobody reads (output piped into a program that has ended) is
    // lost output, not a reason to die: writes fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    pc::RunSettings settings;
    std::string error;
    if (!pc::SettingsFromEnvironment(&settings, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        return 64;  // no program uses it, so a bad setting cannot pass for the program's own code
    }
    pc::AdapterProfile profile;
    pc::FindAdapterProfile(settings.adapter, &profile);
    pc::Machine machine(std::move(settings), profile, argc, argv);
    if (!machine.settings().trace_path.empty() && !machine.Tracing()) {
        std::fprintf(stderr, "vgalab: VGALAB_TRACE: cannot write %s\n", machine.settings().trace_path.c_str());
        return 64;
    }
    if (!machine.settings().record_path.empty() && !machine.Recording()) {
        std::fprintf(stderr, "vgalab: VGALAB_RECORD: %s\n", machine.RecordOpenError().c_str());
        return 64;
    }
    pc::SetCurrentMachine(&machine);
    std::unique_ptr<pc::FrontEnd> front_end;
    if (!pc::CreateFrontEnd(machine, &front_end, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        return 64;
    }
    machine.SetFrontEnd(front_end.get());
    int exit_code = 0;
    try {
        pc::ProgramMain();
    } catch (const pc::ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    machine.Finish();
    machine.SetFrontEnd(nullptr);
    pc::SetCurrentMachine(nullptr);
    if (!machine.OutputsComplete()) {
        std::fprintf(stderr, "vgalab: ending with %d, an output lost, in place of the program's exit code %d\n",
                     pc::Machine::kOutputLostExitCode, exit_code);
        return pc::Machine::kOutputLostExitCode;
    }
    return exit_code;
}
