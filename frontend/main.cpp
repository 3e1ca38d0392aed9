// The process around a program: settings from the environment, one machine,
// the program's main block, and the one place where every run ends.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/factory.h"
#include "platform/exit_codes.h"
#include "platform/outputs/leftovers.h"
#include "platform/machine.h"
#include "platform/run_program.h"
#include "platform/outputs/outputs_apart.h"
#include "platform/pc.h"
#include "platform/host/settings_names.h"
#include "viewers/view_frame.h"

namespace {

// A closed standard descriptor would go to the next file opened, a trace or a
// recording, and the console text or a message with it: each closed one is
// held on /dev/null. False when that cannot be done; *output_closed says
// whether standard output was closed, so that console text still counts as lost.
bool HoldClosedStandardDescriptors(bool* output_closed) {
    *output_closed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, so this one: the ones below are open by now.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
        if (fd == STDOUT_FILENO) *output_closed = true;
    }
    return true;
}

// The program's arguments and the viewers' picture, which no output may replace.
std::vector<pc::RunPath> Inputs(int argc, char** argv) {
    std::vector<pc::RunPath> inputs{{"the viewers' picture", kPictureName}};
    for (int i = 1; i < argc; ++i) inputs.push_back({"the program's argument", argv[i]});
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    bool output_closed = false;
    if (!HoldClosedStandardDescriptors(&output_closed)) {
        std::fprintf(stderr, "vgalab: a standard descriptor is closed and /dev/null cannot stand in for it\n");
        return pc::kOutputLostExitCode;
    }
    // A console nobody reads (output piped into a program that has ended) is
    // lost output, not a reason to die: writes fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Before any output is opened; the terminal's handlers, set later, pass the signals on.
    pc::RemoveLeftoversOnSignals();
    pc::RunSettings settings;
    std::string error;
    if (!pc::SettingsFromEnvironment(&settings, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        return pc::kBadSettingExitCode;
    }
    const std::string clash =
        pc::OutputsClash({{pc::kRecordVariable, settings.record_path}, {pc::kTraceVariable, settings.trace_path},
                          {pc::kReportVariable, settings.report_path}},
                         Inputs(argc, argv), {pc::kShotsVariable, settings.shots_dir});
    if (!clash.empty()) {
        std::fprintf(stderr, "vgalab: %s\n", clash.c_str());
        return pc::kBadSettingExitCode;
    }
    pc::AdapterProfile profile;
    pc::FindAdapterProfile(settings.adapter, &profile);
    pc::Machine machine(std::move(settings), profile, argc, argv);
    if (output_closed) machine.CloseConsole();
    if (!machine.settings().trace_path.empty() && !machine.Tracing()) {
        std::fprintf(stderr, "vgalab: %s: %s\n", pc::kTraceVariable, machine.TraceOpenError().c_str());
        return pc::kBadSettingExitCode;
    }
    if (!machine.settings().record_path.empty() && !machine.Recording()) {
        std::fprintf(stderr, "vgalab: %s: %s\n", pc::kRecordVariable, machine.RecordOpenError().c_str());
        return pc::kBadSettingExitCode;
    }
    std::unique_ptr<pc::FrontEnd> front_end;
    if (!pc::CreateFrontEnd(machine, &front_end, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        return pc::kBadSettingExitCode;
    }
    return pc::RunProgram(machine, {.main_block = pc::ProgramMain, .front_end = front_end.get()});
}
