// ./vgalab build, bench and test; run is in run_command.cpp, the demo in gallery/demo_command.h.
#include "launcher/commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "launcher/child.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// The value comes back as it stands after the equals sign. A cache file that can't be opened makes
// the first getline fail, so a missing file and a missing entry both give an empty string, which
// BuildCommand takes as nothing to report.
std::string CachedBuildType(const Workbench& workbench) {
    std::ifstream cache(workbench.build_dir / "CMakeCache.txt");
    const std::string key = "CMAKE_BUILD_TYPE:STRING=";
    for (std::string line; std::getline(cache, line);) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return "";
}

}  // namespace

// A failed build returns its code before anything is printed. After a good one the summary is
// drawn from which files in the bin folder are executable, so a target the build left out is not
// named.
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
    // The last item is joined with " and " and the ones before it with a comma: three items read
    // "A, B and C", two read "A and B".
    for (size_t i = 1; i < built.size(); ++i) said += (i + 1 == built.size() ? " and " : ", ") + built[i];
    const std::string type = CachedBuildType(workbench);
    // The temporary string behind the last c_str() lives until printf has returned, so the pointer
    // stays valid for the call.
    std::printf("vgalab build: built %s into %s%s\n", said.c_str(), workbench.BinDir().c_str(),
                type.empty() ? "" : (" (" + type + ")").c_str());
    return 0;
}

int BenchCommand(const Workbench& workbench, const BenchRequest& request) {
    if (const int code = InstallPackages(workbench, "bench"); code != 0) return code;
    const fs::path bench = workbench.BinDir() / "vgalab_bench";
    // With --no-build this step is skipped, so the check for an executable below has to cover that
    // case as well as a build that made no benchmark.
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
    // This has to be tested before EndAsChild: with an exec error no benchmark ran, and there is
    // no exit of its own to pass on.
    if (end.exec_error != 0) {
        std::fprintf(stderr, "vgalab bench: cannot run %s: %s\n", bench.c_str(), std::strerror(end.exec_error));
        return kNotRunnableExitCode;
    }
    EndAsChild(end);
}

void TestCommand(const Workbench& workbench, const std::vector<std::string>& args) {
    std::vector<std::string> script_args{"test"};
    script_args.insert(script_args.end(), args.begin(), args.end());
    // A successful exec replaces this process, so the lines below are reached only when it failed,
    // with the error number as the result.
    const int error = ExecInPlace(workbench.Script().string(), script_args);
    std::fprintf(stderr, "vgalab test: cannot run %s: %s\n", workbench.Script().c_str(), std::strerror(error));
    std::exit(kNotRunnableExitCode);
}

}  // namespace launcher
