#include "launcher/commands.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "launcher/child.h"
#include "launcher/demo_folder.h"
#include "launcher/demo_page.h"
#include "launcher/exit_codes.h"
#include "launcher/exit_meaning.h"
#include "launcher/page_check.h"
#include "launcher/picture_folder.h"
#include "platform/machine.h"
#include "platform/png.h"
#include "platform/scanout.h"
#include "platform/settings_names.h"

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

bool IsReadable(const fs::path& path) { return ::access(path.c_str(), R_OK) == 0; }

// The run's last picture beside the page: at its end, else the one its last
// mode set replaced, else at its last key read; empty when it showed text only.
std::string LastPicture(const fs::path& out, const std::string& folder, const std::vector<std::string>& shots) {
    std::error_code error;
    for (const char* name : {"final.png", pc::Machine::kLastShotName}) {
        if (fs::exists(out / folder / name, error)) return folder + "/" + name;
    }
    return shots.empty() ? "" : folder + "/" + shots.back();
}

// Where the one or two pixels of a picture that are not its background are,
// when that is all it holds.
std::optional<PixelSpot> LonePixel(const fs::path& shot) {
    constexpr int kMostPixels = 2;
    pc::Picture picture;
    std::string error;
    if (!pc::ReadPng(shot.string(), &picture, &error) || picture.width <= 0 || picture.height <= 0) return std::nullopt;
    std::vector<uint8_t> rgb;
    pc::PictureToRgb(picture, rgb);
    const auto colour = [&](size_t i) { return uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2]; };
    const uint32_t background = colour(0);
    std::optional<PixelSpot> spot;
    int others = 0;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        if (colour(i) == background) continue;
        if (++others > kMostPixels) return std::nullopt;
        if (!spot) {
            spot = PixelSpot{.x = static_cast<int>(i % static_cast<size_t>(picture.width)),
                             .y = static_cast<int>(i / static_cast<size_t>(picture.width)),
                             .width = picture.width, .height = picture.height};
        }
    }
    return spot;
}

// Whether the program reads a key on the run: with no keys to type, the first
// key read ends it and says so.
bool ReadsAKey(ChildSetup child) {
    const fs::path output = fs::temp_directory_path() / ("vgalab-keys-" + std::to_string(::getpid()) + ".txt");
    child.environment[pc::kKeysVariable] = "";
    child.environment.erase(pc::kShotsVariable);
    child.environment.erase(pc::kRecordVariable);
    child.output_path = output.string();
    child.errors_to_output = true;
    RunChild(child);
    const bool reads = Slurp(output).find("no keys left to read") != std::string::npos;
    std::error_code error;
    fs::remove(output, error);
    return reads;
}

// What a section's player needs of the line's run.
LiveRun LiveOf(const ProgramLine& line, int number) {
    LiveRun run;
    run.number = number;
    run.program = line.name;
    run.args = line.call.args;
    run.keys = line.keys;
    run.picture = ShownPicture(line);
    run.picture_as_file = !line.call.picture.empty();
    if (const auto it = line.call.settings.find(pc::kAdapterVariable); it != line.call.settings.end()) run.adapter = it->second;
    const auto seed = line.call.settings.find(pc::kSeedVariable);
    run.seed = seed != line.call.settings.end() ? seed->second : kDemoSeed;
    run.usage = ProgramUsage(line);
    run.sample = line.call.args.empty() ? std::string("-") : JoinWords(line.call.args);
    return run;
}

std::vector<fs::path> ProgramPaths(const Workbench& workbench, const ProgramsList& list) {
    std::vector<fs::path> paths;
    for (const std::string& name : list.Names()) paths.push_back(workbench.BinDir() / name);
    return paths;
}

// A demo run of LINE, as `run` starts it from the source folder.
ChildSetup DemoRunChild(const Workbench& workbench, const ProgramLine& line) {
    ChildSetup child;
    child.path = (workbench.BinDir() / line.name).string();
    child.input_from_null = true;
    child.args = ArgumentsFrom(workbench.source_dir, line.call.args);
    child.environment[pc::kKeysVariable] = line.keys;
    child.environment[pc::kSeedVariable] = kDemoSeed;
    for (const auto& [variable, value] : line.call.settings) child.environment[variable] = value;
    return child;
}

// Ctrl-C, or a SIGTERM or SIGHUP the launcher passed on to the run, ends the
// demo as it ended the run.
bool EndsTheDemo(const ChildEnd& end) { return end.signal == SIGINT || end.signal == SIGTERM || end.signal == SIGHUP; }

volatile sig_atomic_t g_demo_stop = 0;

void NoteStop(int signal_number) { g_demo_stop = signal_number; }

// While the page is made, the signals that would end the launcher between two
// runs only note that it is to end, so that it first removes the unfinished
// page. During a run RunChild has them as it has them for `run`.
class DemoStop {
public:
    DemoStop() {
        struct sigaction note {};
        note.sa_handler = NoteStop;
        for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &note, &old_[i]);
    }
    DemoStop(const DemoStop&) = delete;
    DemoStop& operator=(const DemoStop&) = delete;
    ~DemoStop() {
        for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    }
    // The signal that came, as a run's end; none: signal 0.
    ChildEnd Pending() const { return {.signal = g_demo_stop}; }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[std::size(kSignals)] {};
};

// The run's code as a shell would give it.
int DemoExitCode(const ChildEnd& end) {
    return end.signal != 0 ? 128 + end.signal : end.exec_error != 0 ? 127 : end.exit_code;
}

// demo --window: the tour in the window, one run after the other; no page
// is written, and the one there is stays.
int PlayTour(const Workbench& workbench, const ProgramsList& list) {
    for (const ProgramLine& line : list.lines) {
        if (!IsExecutable(workbench.BinDir() / line.name)) continue;
        ChildSetup child = DemoRunChild(workbench, line);
        PictureFolder picture;
        std::string why;
        if (!line.call.picture.empty() && !picture.Make(workbench.source_dir / line.call.picture, &why)) {
            std::fprintf(stderr, "vgalab demo: --picture %s: %s\n", line.call.picture.c_str(), why.c_str());
            continue;
        }
        child.working_dir = picture.Path().string();
        std::fprintf(stderr, "%s: %s\n", line.name.c_str(), line.caption.c_str());
        child.environment[pc::kHeadlessVariable] = "0";
        child.environment[pc::kWindowVariable] = "1";
        child.output_path = "/dev/null";
        const ChildEnd end = RunChild(child);
        picture.Remove();
        if (EndsTheDemo(end)) EndAsChild(end);
        if (DemoExitCode(end) == kUsageExitCode) return kUsageExitCode;  // no window after all: its message says why
    }
    return 0;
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
    if (request.build && !IsCurrent(workbench, request.name, {program}, Consumer::kPrograms)) {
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

int DemoCommand(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request) {
    if (request.window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vgalab demo --window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return kUsageExitCode;
    }
    if (request.build && !IsCurrent(workbench, "programs", ProgramPaths(workbench, list), Consumer::kPrograms)) {
        if (const int code = Build(workbench, "programs"); code != 0) return code;
    }
    if (request.window) return PlayTour(workbench, list);
    // The players: the programs built for the browser.
    if (request.build) {
        if (const int code = BuildWeb(workbench); code != 0) return code;
    }
    const fs::path web_build = workbench.WebBuildDir();
    const bool live = IsReadable(web_build / "vgalab.js") && IsReadable(web_build / "vgalab.wasm");
    const fs::path out =
        request.out_dir.empty() ? workbench.source_dir / "out" / "demo" : fs::absolute(request.out_dir);
    const DemoStop stop;
    DemoFolder folder;
    // A run or the launcher ended by a signal ends the demo so, the page there was left as it was.
    const auto end_if_stopped = [&](const ChildEnd& end) {
        if (!EndsTheDemo(end)) return;
        folder.Abandon();
        EndAsChild(end);
    };
    std::string message;
    if (const int code = folder.Begin(out, &message); code != 0) {
        std::fprintf(stderr, "vgalab demo: %s\n", message.c_str());
        return code;
    }
    // The runs and the page go into the folder beside, swapped in when complete.
    const fs::path& dir = folder.Staging();
    const fs::path page_path = dir / "index.html";
    std::ofstream page(page_path, std::ios::binary);
    if (!page) {
        std::fprintf(stderr, "vgalab demo: cannot write %s\n", page_path.c_str());
        return kCannotCreateExitCode;
    }
    std::vector<DemoIndexEntry> contents;
    std::vector<ExpectedSection> expected;  // for --check: a program not built has no section
    for (const ProgramLine& line : list.lines) {
        if (!IsExecutable(workbench.BinDir() / line.name)) {
            expected.push_back({line.name, ""});
            continue;
        }
        DemoIndexEntry entry;
        entry.folder = DemoFolderName(static_cast<int>(contents.size()), line.name);
        entry.name = line.name;
        entry.picture = ShownPicture(line);
        entry.group = line.folder;
        if (const auto it = line.call.settings.find(pc::kAdapterVariable); it != line.call.settings.end()) {
            entry.adapter = it->second;
        }
        entry.caption = line.caption;
        entry.keys = line.keys;
        contents.push_back(entry);
        expected.push_back({line.name, contents.back().folder});
    }
    // The index shows each run's last picture: it follows the runs.
    std::string sections;
    int index = 0;
    int number = -1;
    std::vector<std::string> samples;
    for (const ProgramLine& line : list.lines) {
        ++number;
        if (!IsExecutable(workbench.BinDir() / line.name)) continue;
        const std::string run_folder = DemoFolderName(index++, line.name);
        ChildSetup child = DemoRunChild(workbench, line);
        PictureFolder picture;
        std::string picture_error;
        if (!line.call.picture.empty() && !picture.Make(workbench.source_dir / line.call.picture, &picture_error)) {
            picture_error = "vgalab demo: --picture " + line.call.picture + ": " + picture_error + "\n";
        }
        child.working_dir = picture.Path().string();
        child.environment[pc::kHeadlessVariable] = "1";
        child.environment[pc::kShotsVariable] = (dir / run_folder).string();
        child.environment[pc::kRecordVariable] = (dir / (run_folder + ".webp")).string();
        if (request.aspect_shots) child.environment[pc::kAspectShotsVariable] = "1";
        child.output_path = (dir / (run_folder + ".txt")).string();
        child.errors_to_output = true;
        ChildEnd end;
        if (picture_error.empty()) {
            end = RunChild(child);
        } else {
            end.exit_code = kUsageExitCode;  // as `run` ends on it
            std::ofstream(child.output_path, std::ios::binary) << picture_error;
        }
        end_if_stopped(end);
        end_if_stopped(stop.Pending());
        // Shots come at key reads in a graphics mode; without one, ask the program itself.
        bool reads_keys = true;
        if (picture_error.empty()) {
            const std::vector<std::string> shots = ShotFiles(dir / run_folder);
            reads_keys = (!shots.empty() && shots.front() != "final.png") || ReadsAKey(child);
        }
        picture.Remove();
        std::error_code error;
        const std::string recording = fs::exists(dir / (run_folder + ".webp"), error) ? run_folder + ".webp" : "";
        LiveRun player;
        if (live) {
            player = LiveOf(line, number);
            if (!player.picture.empty() && std::find(samples.begin(), samples.end(), player.picture) == samples.end()) {
                samples.push_back(player.picture);
            }
        }
        DemoIndexEntry& entry = contents[static_cast<size_t>(index - 1)];
        const std::vector<std::string> shots = ShotFiles(dir / run_folder);
        entry.reads_keys = reads_keys;
        entry.thumbnail = LastPicture(dir, run_folder, shots);
        if (!entry.thumbnail.empty()) entry.spot = LonePixel(dir / entry.thumbnail);
        entry.text = Slurp(dir / (run_folder + ".txt"));
        sections += DemoSection({.name = line.name, .caption = line.caption, .picture = ShownPicture(line),
                                 .command = DemoCommandLine(line, workbench.source_dir, out, run_folder,
                                                            request.aspect_shots),
                                 .keys = line.keys,
                                 .folder = run_folder, .recording = recording, .exit_code = DemoExitCode(end),
                                 .reads_keys = entry.reads_keys,
                                 .shots = shots, .output = entry.text,
                                 .live = player});
    }
    page << DemoPageStart(contents, live) << sections << DemoPageEnd();
    page.close();
    if (!page) {
        std::fprintf(stderr, "vgalab demo: cannot write %s\n", page_path.c_str());
        return kCannotCreateExitCode;
    }
    if (std::string why; live && !WriteLiveFiles(dir, web_build, workbench.source_dir, samples, &why)) {
        std::fprintf(stderr, "vgalab demo: the players' files: %s\n", why.c_str());
        return kCannotCreateExitCode;
    }
    end_if_stopped(stop.Pending());
    if (const int code = folder.Commit(&message); code != 0) {
        std::fprintf(stderr, "vgalab demo: %s\n", message.c_str());
        return code;
    }
    end_if_stopped(stop.Pending());  // the new page is whole in its place
    std::printf("%s\n", (out / "index.html").c_str());
    if (request.check) return CheckDemoPage(workbench, folder.Out() / "index.html", expected);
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
    if (request.build && !IsCurrent(workbench, "vgalab_bench", {bench}, Consumer::kBenchmarks)) {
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
