#include "launcher/commands.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launcher/child.h"
#include "launcher/demo_page.h"
#include "launcher/exit_codes.h"
#include "launcher/exit_meaning.h"
#include "launcher/page_check.h"
#include "launcher/picture_folder.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// Each demo run's seed, unless its line gives one: noisy runs repeat.
constexpr const char* kDemoSeed = "1";

// The picture a demo run shows: its --picture, else its first argument.
std::string ShownPicture(const ProgramLine& line) {
    if (!line.call.picture.empty()) return line.call.picture;
    return line.call.args.empty() ? std::string() : line.call.args.front();
}

// The demo's own run line: `run` with the recording and the shots where the demo puts them.
std::string DemoCommandLine(const ProgramLine& line, const fs::path& source_dir, const fs::path& out,
                            const std::string& folder, bool aspect_shots) {
    std::error_code error;
    fs::path place = fs::relative(out, source_dir, error);
    if (error || place.empty() || *place.begin() == "..") place = out;
    const std::string run = "./vgalab run";
    std::string command = RunCommandLine(line, kDemoSeed);
    if (command.starts_with(run)) {
        command.insert(run.size(), " --record " + ShellWord((place / (folder + ".webp")).string()) + " --shots " +
                                       ShellWord((place / folder).string()) + (aspect_shots ? " --aspect-shots" : ""));
    }
    return command;
}

bool IsExecutable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The path a program was given, as the program resolves it.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute : resolved).string();
}

std::string CachedBuildType(const Workbench& workbench) {
    std::ifstream cache(workbench.build_dir / "CMakeCache.txt");
    const std::string key = "CMAKE_BUILD_TYPE:STRING=";
    for (std::string line; std::getline(cache, line);) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return "";
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined.append(joined.empty() ? "" : " ").append(word);
    return joined;
}

std::vector<fs::path> ProgramPaths(const Workbench& workbench, const ProgramsList& list) {
    std::vector<fs::path> paths;
    for (const std::string& name : list.Names()) paths.push_back(workbench.BinDir() / name);
    return paths;
}

}  // namespace

int RunCommand(const Workbench& workbench, const ProgramsList& list, const RunRequest& request) {
    const fs::path program = workbench.BinDir() / request.name;
    PictureFolder picture;
    if (!request.picture.empty()) {
        std::string why;
        if (!picture.Make(request.picture, &why)) {
            std::fprintf(stderr, "vgalab run: --picture %s: %s\n", request.picture.c_str(), why.c_str());
            return kUsageExitCode;
        }
    }
    if (request.build && !IsCurrent(workbench, request.name, {program})) {
        if (const int code = Build(workbench, request.name); code != 0) return code;
    }
    if (!IsExecutable(program)) {
        std::fprintf(stderr, "vgalab run: %s is not built (no %s)\n", request.name.c_str(), program.c_str());
        return kBuildFailedExitCode;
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
        return 126;  // as a shell says it: found, but not runnable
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
        if (!request.args.empty()) {
            context.picture_path = Resolved(request.args[0]);
        } else if (!request.picture.empty()) {
            context.picture_path = Resolved(request.picture);
        } else if (!line->call.picture.empty()) {
            context.picture_path = Resolved(kPictureName);  // what the program looks for
        }
        if (const auto it = request.settings.find("VGALAB_ADAPTER"); it != request.settings.end()) {
            context.adapter = it->second;
        } else if (const char* adapter = std::getenv("VGALAB_ADAPTER")) {
            context.adapter = adapter;
        }
        std::fprintf(stderr, "vgalab run: %s ended with exit code %d: %s\n", request.name.c_str(), end.exit_code,
                     ExitMeaning(end.exit_code, context).c_str());
    }
    return end.exit_code;
}

int DemoCommand(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request) {
    if (request.window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vgalab demo --window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return kUsageExitCode;
    }
    if (request.build && !IsCurrent(workbench, "programs", ProgramPaths(workbench, list))) {
        if (const int code = Build(workbench, "programs"); code != 0) return code;
    }
    const fs::path out =
        request.out_dir.empty() ? workbench.source_dir / "out" / "demo" : fs::absolute(request.out_dir);
    std::error_code error;
    // The folder is replaced whole: only when it is a page of an earlier demo.
    if (fs::exists(out, error) && !fs::is_empty(out, error) && !fs::exists(out / "index.html", error)) {
        std::fprintf(stderr, "vgalab demo: %s is not a demo folder (no index.html): not replacing it\n", out.c_str());
        return kUsageExitCode;
    }
    fs::remove_all(out, error);
    fs::create_directories(out, error);
    const fs::path page_path = out / "index.html";
    std::ofstream page(page_path, std::ios::binary);
    if (!page) {
        std::fprintf(stderr, "vgalab demo: cannot write %s\n", page_path.c_str());
        return 73;  // EX_CANTCREAT
    }
    std::vector<DemoIndexEntry> contents;
    std::vector<ExpectedSection> expected;  // for --check: a program not built has no section
    for (const ProgramLine& line : list.lines) {
        if (!IsExecutable(workbench.BinDir() / line.name)) {
            expected.push_back({line.name, ""});
            continue;
        }
        contents.push_back({DemoFolderName(static_cast<int>(contents.size()), line.name), line.name, ShownPicture(line)});
        expected.push_back({line.name, contents.back().folder});
    }
    page << DemoPageStart(request.window ? std::vector<DemoIndexEntry>{} : contents) << std::flush;
    int index = 0;
    for (const ProgramLine& line : list.lines) {
        const fs::path program = workbench.BinDir() / line.name;
        if (!IsExecutable(program)) continue;
        const std::string folder = DemoFolderName(index++, line.name);
        ChildSetup child;
        child.path = program.string();
        child.input_from_null = true;
        // The run as `run` makes it from the source folder.
        child.args = ArgumentsFrom(workbench.source_dir, line.call.args);
        child.environment["VGALAB_KEYS"] = line.keys;
        child.environment["VGALAB_SEED"] = kDemoSeed;
        for (const auto& [variable, value] : line.call.settings) child.environment[variable] = value;
        PictureFolder picture;
        std::string picture_error;
        if (!line.call.picture.empty() && !picture.Make(workbench.source_dir / line.call.picture, &picture_error)) {
            picture_error = "vgalab demo: --picture " + line.call.picture + ": " + picture_error + "\n";
        }
        child.working_dir = picture.Path().string();
        if (request.window) {
            std::fprintf(stderr, "%s: %s\n", line.name.c_str(), line.caption.c_str());
            child.environment["VGALAB_HEADLESS"] = "0";
            child.environment["VGALAB_WINDOW"] = "1";
            child.output_path = "/dev/null";
        } else {
            child.environment["VGALAB_HEADLESS"] = "1";
            child.environment["VGALAB_SHOTS"] = (out / folder).string();
            child.environment["VGALAB_RECORD"] = (out / (folder + ".webp")).string();
            if (request.aspect_shots) child.environment["VGALAB_ASPECT_SHOTS"] = "1";
            child.output_path = (out / (folder + ".txt")).string();
            child.errors_to_output = true;
        }
        ChildEnd end;
        if (picture_error.empty()) {
            end = RunChild(child);
        } else if (request.window) {
            std::fputs(picture_error.c_str(), stderr);
            continue;
        } else {
            end.exit_code = kUsageExitCode;  // as `run` ends on it
            std::ofstream(child.output_path, std::ios::binary) << picture_error;
        }
        picture.Remove();
        if (end.signal == SIGINT) EndAsChild(end);
        const int exit_code = end.signal != 0 ? 128 + end.signal : end.exec_error != 0 ? 127 : end.exit_code;
        if (request.window) {
            if (exit_code == kUsageExitCode) return kUsageExitCode;  // no window after all: its message says why
            continue;
        }
        const std::string recording = fs::exists(out / (folder + ".webp"), error) ? folder + ".webp" : "";
        page << DemoSection({.name = line.name, .caption = line.caption, .picture = ShownPicture(line),
                             .command = DemoCommandLine(line, workbench.source_dir, out, folder, request.aspect_shots),
                             .keys = line.keys,
                             .folder = folder, .recording = recording, .exit_code = exit_code,
                             .shots = ShotFiles(out / folder), .output = Slurp(out / (folder + ".txt"))})
             << std::flush;
    }
    page << DemoPageEnd();
    page.close();
    if (!request.window) std::printf("%s\n", page_path.c_str());
    if (request.check) return CheckDemoPage(workbench, page_path, expected);
    return 0;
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
        return 126;
    }
    EndAsChild(end);
}

void TestCommand(const Workbench& workbench, const std::vector<std::string>& args) {
    std::vector<std::string> strings{workbench.Script().string(), "test"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "vgalab test: cannot run %s: %s\n", argv[0], std::strerror(errno));
    std::exit(126);
}

}  // namespace launcher
