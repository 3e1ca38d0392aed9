// ./vgalab run: the one command of build/bin/vgalab-run, which the script
// starts for it, so a run loads nothing that the other commands need.
#include "launcher/commands.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exits/exit_meaning.h"
#include "launcher/child.h"
#include "launcher/exit_codes.h"
#include "launcher/picture_folder.h"
#include "launcher/text.h"
#include "platform/outputs/outputs_apart.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// The path a program was given, as the program resolves it.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute : resolved).string();
}

// Why the run's outputs would replace its inputs, one another or its shots;
// empty when they would not. The program checks again, but never sees the
// file --picture copies in.
std::string OutputsClash(const RunRequest& request) {
    const auto setting = [&request](const char* variable) {
        const auto it = request.settings.find(variable);
        return it == request.settings.end() ? std::string() : it->second;
    };
    std::vector<pc::RunPath> inputs;
    if (request.picture.empty()) {
        inputs.push_back({"the viewers' picture", kPictureName});
    } else {
        inputs.push_back({"the --picture file", request.picture});
    }
    for (const std::string& arg : request.args) inputs.push_back({"the program's argument", arg});
    return pc::OutputsClash({{"--record", setting(pc::kRecordVariable)}, {"--trace", setting(pc::kTraceVariable)}},
                            inputs, {"--shots", setting(pc::kShotsVariable)});
}

}  // namespace

int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request, InputTimes& inputs) {
    const fs::path program = workbench.BinDir() / request.name;
    if (const std::string clash = OutputsClash(request); !clash.empty()) {
        std::fprintf(stderr, "vgalab run: %s\n", clash.c_str());
        return kUsageExitCode;
    }
    if (request.build && !IsCurrent(workbench, request.name, {program}, inputs)) {
        if (const int code = Build(workbench, request.name); code != 0) return code;
    }
    if (!IsExecutable(program)) {
        std::fprintf(stderr, "vgalab run: %s is not built (no %s)\n", request.name.c_str(), program.c_str());
        return kBuildFailedExitCode;
    }
    // After the build: a signal that ends the build ends the launcher there and then.
    PictureFolder picture;
    if (!request.picture.empty()) {
        std::string why;
        if (!picture.Make(request.picture, &why)) {
            std::fprintf(stderr, "vgalab run: --picture %s: %s\n", request.picture.c_str(), why.c_str());
            return kUsageExitCode;
        }
    }
    ChildSetup child;
    child.path = program.string();
    child.args = request.args;
    if (!picture.Path().empty()) {
        child.working_dir = picture.Path().string();
        std::error_code error;
        child.args = ArgumentsFrom(fs::current_path(error), request.args);
    }
    for (const auto& [variable, value] : request.settings) child.environment[variable] = value;
    const ChildEnd end = RunChild(child);
    picture.Remove();
    if (end.exec_error != 0) {
        std::fprintf(stderr, "vgalab run: cannot run %s: %s\n", program.c_str(), std::strerror(end.exec_error));
        return kNotRunnableExitCode;
    }
    if (end.signal != 0) {
        // Ctrl-C needs no words; the launcher ends by the same signal.
        if (end.signal != SIGINT) {
            std::fprintf(stderr, "vgalab run: %s was ended by signal %d (%s)\n", request.name.c_str(), end.signal,
                         strsignal(end.signal));
        }
        EndAsChild(end);
    }
    if (end.exit_code != 0) {
        const ProgramLine* line = list.Find(request.name);
        ExitContext context;
        context.program = request.name;
        context.usage = ProgramUsage(*line);
        context.sample = line->call.args.empty() ? std::string("-") : JoinWords(line->call.args);
        // A program that takes no argument opens ICE2.BMP, whatever it was given.
        if (!request.args.empty() && !line->call.args.empty()) {
            context.picture_path = Resolved(request.args[0]);
        } else if (!request.picture.empty()) {
            context.picture_path = Resolved(request.picture);
        } else if (!line->call.picture.empty()) {
            context.picture_path = Resolved(kPictureName);  // what the program looks for
        }
        if (const auto it = request.settings.find(pc::kAdapterVariable); it != request.settings.end()) {
            context.adapter = it->second;
        } else if (const char* adapter = std::getenv(pc::kAdapterVariable)) {
            context.adapter = adapter;
        }
        std::fprintf(stderr, "vgalab run: %s ended with exit code %d: %s\n", request.name.c_str(), end.exit_code,
                     ExitMeaning(end.exit_code, context).c_str());
    }
    return end.exit_code;
}

int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request) {
    InputTimes inputs(workbench);
    return RunCommand(workbench, list, request, inputs);
}

}  // namespace launcher
