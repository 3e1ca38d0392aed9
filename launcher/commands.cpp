// ./vgalab run, build, bench and test; the demo is in gallery/demo_command.h.
#include "launcher/commands.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

std::string CachedBuildType(const Workbench& workbench) {
    std::ifstream cache(workbench.build_dir / "CMakeCache.txt");
    const std::string key = "CMAKE_BUILD_TYPE:STRING=";
    for (std::string line; std::getline(cache, line);) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return "";
}

}  // namespace

int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request) {
    const fs::path program = workbench.BinDir() / request.name;
    if (const std::string clash = OutputsClash(request); !clash.empty()) {
        std::fprintf(stderr, "vgalab run: %s\n", clash.c_str());
        return kUsageExitCode;
    }
    if (request.build && !IsCurrent(workbench, request.name, {program})) {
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

int BuildCommand(const Workbench& workbench, const ProgramsList& list) {
    if (const int code = Build(workbench, kEverything); code != 0) return code;
    std::vector<std::string> programs;
    for (const std::string& name : list.Names()) {
        if (IsExecutable(workbench.BinDir() / name)) programs.push_back(name);
    }
    std::vector<std::string> built{std::to_string(programs.size()) + " programs (" + JoinNames(programs) + ")"};
    for (const auto& [file, what] :
         {std::pair{"vgalab_tests", "the tests"}, std::pair{"vgalab_bench", "the benchmarks"},
          std::pair{"vgalab-launcher", "the launcher"}, std::pair{"vgalab-import", "the importer"}}) {
        if (IsExecutable(workbench.BinDir() / file)) built.push_back(std::string(what) + " (" + file + ")");
    }
    std::string said = built.front();
    for (size_t i = 1; i < built.size(); ++i) said += (i + 1 == built.size() ? " and " : ", ") + built[i];
    const std::string type = CachedBuildType(workbench);
    std::printf("vgalab build: built %s into %s%s\n", said.c_str(), workbench.BinDir().c_str(),
                type.empty() ? "" : (" (" + type + ")").c_str());
    return 0;
}

int BenchCommand(const Workbench& workbench, const BenchRequest& request) {
    if (const int code = InstallPackages(workbench, "bench"); code != 0) return code;
    const fs::path bench = workbench.BinDir() / "vgalab_bench";
    if (request.build && !IsCurrent(workbench, "vgalab_bench", {bench})) {
        if (const int code = Build(workbench, "vgalab_bench"); code != 0) return code;
    }
    if (!IsExecutable(bench)) {
        std::fprintf(stderr, "vgalab bench: no %s: the build found no Google Benchmark (libbenchmark-dev)\n",
                     bench.c_str());
        return kNoPackageExitCode;
    }
    if (request.peers) return PeersCommand(workbench, bench, request);
    ChildSetup child;
    child.path = bench.string();
    if (!request.filter.empty()) child.args = {"--benchmark_filter=" + request.filter};
    const ChildEnd end = RunChild(child);
    if (end.exec_error != 0) {
        std::fprintf(stderr, "vgalab bench: cannot run %s: %s\n", bench.c_str(), std::strerror(end.exec_error));
        return kNotRunnableExitCode;
    }
    EndAsChild(end);
}

void TestCommand(const Workbench& workbench, const std::vector<std::string>& args) {
    std::vector<std::string> script_args{"test"};
    script_args.insert(script_args.end(), args.begin(), args.end());
    const int error = ExecInPlace(workbench.Script().string(), script_args);
    std::fprintf(stderr, "vgalab test: cannot run %s: %s\n", workbench.Script().c_str(), std::strerror(error));
    std::exit(kNotRunnableExitCode);
}

}  // namespace launcher
