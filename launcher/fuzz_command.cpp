// ./vgalab fuzz: the fuzz build (clang, libFuzzer, ASan + UBSan) in
// build-fuzz/, then each target for SECONDS on a working copy of its corpus
// in out/fuzz/NAME/, the targets side by side, and one line per target.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "launcher/child.h"
#include "launcher/command_line.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/nearest_name.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"

extern char** environ;

namespace launcher {
namespace fs = std::filesystem;
namespace {

constexpr int kCrashFoundExitCode = 1;
constexpr int kMemoryLimitMb = 2048;
constexpr int kInterruptedExitCode = 72;  // libFuzzer's after a Ctrl-C
// What libFuzzer leaves for an input that failed: a fault, a leak, more than
// the time limit, more than the memory limit.
constexpr const char* kFaultPrefixes[] = {"crash-", "leak-", "timeout-", "oom-"};

fs::path FuzzBuildDir(const Workbench& workbench) {
    if (const char* dir = std::getenv("VGALAB_FUZZ_BUILD_DIR"); dir && *dir) return fs::absolute(dir);
    return workbench.source_dir / "build-fuzz";
}

int Jobs() {
    if (const char* jobs = std::getenv("VGALAB_JOBS"); jobs && AllDigits(jobs) && std::atoi(jobs) > 0) {
        return std::atoi(jobs);
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The script builds build-fuzz/ with clang; it prints its own messages.
int BuildFuzzTargets(const Workbench& workbench, const fs::path& build_dir) {
    ChildSetup child;
    child.path = workbench.Script().string();
    child.args = {"_build_fuzz"};
    child.environment["VGALAB_FUZZ_BUILD_DIR"] = build_dir.string();
    const ChildEnd end = RunChild(child);
    if (end.exec_error != 0) {
        std::fprintf(stderr, "vgalab fuzz: cannot run %s: %s\n", child.path.c_str(), std::strerror(end.exec_error));
        return kBuildFailedExitCode;
    }
    if (end.signal != 0) EndAsChild(end);
    return end.exit_code;
}

// The targets the fuzz build would make, from the lines that declare them in
// fuzz/CMakeLists.txt: the names a command line is checked against before
// anything is installed or built. Empty when that file cannot be read.
std::vector<std::string> DeclaredTargets(const fs::path& source_dir) {
    constexpr std::string_view kDeclaration = "vgalab_fuzz_target(";
    std::vector<std::string> names;
    std::ifstream in(source_dir / "fuzz" / "CMakeLists.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(kDeclaration)) continue;
        const size_t start = kDeclaration.size();
        const std::string name = line.substr(start, line.find_first_of(" )", start) - start);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

// 0, or 64 after a line naming the first of NAMES that is not among KNOWN.
int CheckNames(const std::vector<std::string>& names, const std::vector<std::string>& known) {
    for (const std::string& name : names) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        const std::string guess = DidYouMean(name, known);
        std::fprintf(stderr, "vgalab fuzz: %s is not a fuzz target%s (%s)\n", name.c_str(),
                     guess.empty() ? "" : ("; " + guess).c_str(), JoinNames(known).c_str());
        return kUsageExitCode;
    }
    return 0;
}

std::vector<std::string> ReadTargets(const fs::path& list) {
    std::vector<std::string> names;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

std::set<std::string> Faults(const fs::path& dir) {
    std::set<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        for (const char* prefix : kFaultPrefixes) {
            if (name.starts_with(prefix)) found.insert(name);
        }
    }
    return found;
}

// "key value" lines.
std::map<std::string, std::string> ReadFigures(const fs::path& path) {
    std::map<std::string, std::string> figures;
    std::ifstream in(path);
    for (std::string key, value; in >> key >> value;) figures[key] = value;
    return figures;
}

// The executions libFuzzer counted, from its log, when the run ended before
// the figures were written (a fault, an interrupt).
std::string ExecutionsFromLog(const fs::path& log) {
    std::ifstream in(log);
    const std::string key = "stat::number_of_executed_units:";
    std::string last;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key)) {
            std::istringstream fields(line.substr(key.size()));
            fields >> last;
        }
    }
    return last.empty() ? "?" : last;
}

struct TargetRun {
    std::string name;
    fs::path out;  // out/fuzz/NAME
    std::set<std::string> faults_before;
    fs::file_time_type started;  // an input found again is written anew
    pid_t pid = -1;
    int status = 0;
    int spawn_error = 0;
};

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the target's fuzzer; its output goes to OUT/fuzz.log.
void Start(TargetRun& run, const fs::path& binary, int seconds) {
    std::vector<std::string> args{
        binary.string(),
        "-max_total_time=" + std::to_string(seconds),
        "-timeout=1",
        "-rss_limit_mb=" + std::to_string(kMemoryLimitMb),
        "-print_final_stats=1",
        // The programs' console, once an input, would fill the log; their
        // standard error stays, for the words of a target's own checks.
        "-close_fd_mask=1",
        "-artifact_prefix=" + run.out.string() + "/",
        (run.out / "corpus").string(),
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("VGALAB_FUZZ_STATS=") && !entry.starts_with("VGALAB_FUZZ_SLOWEST=")) {
            env.push_back(entry);
        }
    }
    env.push_back("VGALAB_FUZZ_STATS=" + (run.out / "figures").string());
    env.push_back("VGALAB_FUZZ_SLOWEST=" + (run.out / "slowest").string());
    if (!std::getenv("UBSAN_OPTIONS")) env.push_back("UBSAN_OPTIONS=print_stacktrace=1");
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (run.out / "fuzz.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The launcher ignores Ctrl-C while the fuzzers run; they must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    run.spawn_error = posix_spawn(&run.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    if (run.spawn_error != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

std::vector<TargetRun>* g_runs = nullptr;

// A SIGTERM or SIGHUP to the launcher ends the fuzzers too.
void PassOn(int signal_number) {
    if (!g_runs) return;
    for (const TargetRun& run : *g_runs) {
        if (run.pid > 0) ::kill(run.pid, signal_number);
    }
}

std::string Milliseconds(const std::string& text) {
    char* end = nullptr;
    const double ms = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return "?";
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, ms < 10 ? "%.2f" : "%.0f", ms);
    return formatted;
}

enum class Outcome { kClean, kFault, kInterrupted };

// The target's line.
Outcome Report(const TargetRun& run) {
    const fs::path log = run.out / "fuzz.log";
    if (run.spawn_error != 0) {
        std::printf("%s: cannot start: %s\n", run.name.c_str(), std::strerror(run.spawn_error));
        return Outcome::kFault;
    }
    std::vector<std::string> faults;
    for (const std::string& name : Faults(run.out)) {
        std::error_code error;
        const fs::file_time_type written = fs::last_write_time(run.out / name, error);
        if (!run.faults_before.count(name) || (!error && written >= run.started)) {
            faults.push_back((run.out / name).string());
        }
    }
    const auto figures = ReadFigures(run.out / "figures");
    const std::string executions = figures.count("executions") ? figures.at("executions") : ExecutionsFromLog(log);
    std::string line = run.name + ": " + executions + " executions, " + std::to_string(faults.size()) +
                       (faults.size() == 1 ? " crash" : " crashes");
    if (!faults.empty()) {
        line += ": " + faults.front() + " (log: " + log.string() + ")";
    } else if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == kInterruptedExitCode) {
        line += ", interrupted (log: " + log.string() + ")";
    } else if (WIFSIGNALED(run.status) || WEXITSTATUS(run.status) != 0) {
        const int code = WIFSIGNALED(run.status) ? 128 + WTERMSIG(run.status) : WEXITSTATUS(run.status);
        line += ", but the fuzzer ended with " + std::to_string(code) + " (log: " + log.string() + ")";
    } else if (figures.count("slowest_ms")) {
        line += ", slowest input " + Milliseconds(figures.at("slowest_ms")) + " ms (" +
                (figures.count("slowest_bytes") ? figures.at("slowest_bytes") : "?") + " bytes: " +
                (run.out / "slowest").string() + ")";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (faults.empty() && WIFEXITED(run.status) && WEXITSTATUS(run.status) == kInterruptedExitCode) {
        return Outcome::kInterrupted;
    }
    return faults.empty() && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 ? Outcome::kClean : Outcome::kFault;
}

}  // namespace

bool ParseFuzzArguments(const std::vector<std::string>& args, FuzzRequest* request, std::string* error) {
    size_t first_name = 0;
    // A negative number is a SECONDS out of range, not a target's name.
    const bool negative = !args.empty() && args[0].size() > 1 && args[0][0] == '-' && AllDigits(args[0].substr(1));
    if (negative || (!args.empty() && AllDigits(args[0]))) {
        const long seconds = negative || args[0].size() > 9 ? 0 : std::atol(args[0].c_str());
        if (seconds < 1) {
            *error = "vgalab fuzz: SECONDS must be a whole number from 1 to 999999999, not " + args[0];
            return false;
        }
        request->seconds = static_cast<int>(seconds);
        first_name = 1;
    }
    request->names.assign(args.begin() + static_cast<long>(first_name), args.end());
    return true;
}

int FuzzCommand(const Workbench& workbench, const FuzzRequest& request) {
    const fs::path build_dir = FuzzBuildDir(workbench);
    // A bad name is known before clang is installed and the targets built.
    if (const std::vector<std::string> declared = DeclaredTargets(workbench.source_dir); !declared.empty()) {
        if (const int code = CheckNames(request.names, declared); code != 0) return code;
    }
    if (request.build) {
        if (const int code = InstallPackages(workbench, "fuzz"); code != 0) return code;
        if (const int code = BuildFuzzTargets(workbench, build_dir); code != 0) return code;
    }
    const std::vector<std::string> known = ReadTargets(build_dir / "fuzz" / "targets.txt");
    if (known.empty()) {
        std::fprintf(stderr, "vgalab fuzz: no fuzz targets are built in %s\n", build_dir.c_str());
        return kBuildFailedExitCode;
    }
    std::vector<std::string> names = request.names.empty() ? known : request.names;
    if (const int code = CheckNames(names, known); code != 0) return code;
    std::vector<TargetRun> runs;
    for (const std::string& name : names) {
        if (std::any_of(runs.begin(), runs.end(), [&](const TargetRun& r) { return r.name == name; })) continue;
        TargetRun run;
        run.name = name;
        run.out = workbench.source_dir / "out" / "fuzz" / name;
        const fs::path binary = build_dir / "bin" / ("fuzz_" + name);
        if (::access(binary.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "vgalab fuzz: %s is not built (no %s)\n", name.c_str(), binary.c_str());
            return kBuildFailedExitCode;
        }
        // The working corpus keeps what earlier runs found; the seeds join it.
        std::error_code error;
        fs::create_directories(run.out / "corpus", error);
        fs::copy(workbench.source_dir / "fuzz" / "corpus" / name, run.out / "corpus",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error && error != std::errc::no_such_file_or_directory) {
            std::fprintf(stderr, "vgalab fuzz: cannot copy the corpus of %s into %s: %s\n", name.c_str(),
                         (run.out / "corpus").c_str(), error.message().c_str());
            return kCannotCreateExitCode;
        }
        for (const char* stale : {"figures", "slowest"}) fs::remove(run.out / stale, error);
        run.faults_before = Faults(run.out);
        run.started = fs::file_time_type::clock::now();
        runs.push_back(std::move(run));
    }

    struct sigaction ignore {}, pass_on {}, old_int {}, old_quit {}, old_term {}, old_hup {};
    ignore.sa_handler = SIG_IGN;
    pass_on.sa_handler = PassOn;
    g_runs = &runs;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    ::sigaction(SIGTERM, &pass_on, &old_term);
    ::sigaction(SIGHUP, &pass_on, &old_hup);
    const size_t jobs = std::min(runs.size(), static_cast<size_t>(Jobs()));
    std::fprintf(stderr, "vgalab fuzz: %zu target%s for %d s each, %zu at a time (logs in %s)\n", runs.size(),
                 runs.size() == 1 ? "" : "s", request.seconds, jobs, (workbench.source_dir / "out" / "fuzz").c_str());
    size_t next = 0, running = 0;
    bool fault = false, interrupted = false;
    auto count = [&](Outcome outcome) {
        fault |= outcome == Outcome::kFault;
        interrupted |= outcome == Outcome::kInterrupted;
    };
    while (next < runs.size() || running > 0) {
        while (next < runs.size() && running < jobs) {
            Start(runs[next], build_dir / "bin" / ("fuzz_" + runs[next].name), request.seconds);
            if (runs[next].pid > 0) {
                ++running;
            } else {
                count(Report(runs[next]));
            }
            ++next;
        }
        if (running == 0) continue;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (TargetRun& run : runs) {
            if (run.pid != pid) continue;
            run.status = status;
            run.pid = -1;
            --running;
            count(Report(run));
        }
    }
    g_runs = nullptr;
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::sigaction(SIGTERM, &old_term, nullptr);
    ::sigaction(SIGHUP, &old_hup, nullptr);
    if (fault) return kCrashFoundExitCode;
    return interrupted ? 128 + SIGINT : 0;
}

}  // namespace launcher
