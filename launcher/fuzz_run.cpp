/*
 * Takes one fuzz target through a run in three steps that share a FuzzRun: the folder is made
 * ready, the child's command line and environment are built, and the ended run is judged and
 * printed. Results come back through files in the run's folder (figures, log, saved failing
 * inputs) and through run.end, which the caller must fill before the report. Preparation has to
 * come first, because it records the failing inputs already there and the start time, and the
 * report tells new faults from old ones by these.
 */
#include "launcher/fuzz_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "launcher/exit_codes.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

constexpr int kMemoryLimitMb = 2048;
constexpr int kInterruptedExitCode = 72;  // libFuzzer's after a Ctrl-C
// What libFuzzer leaves for an input that failed: a fault, a leak, more than
// the time limit, more than the memory limit.
constexpr const char* kFaultPrefixes[] = {"crash-", "leak-", "timeout-", "oom-"};

// A folder that cannot be opened gives an empty set, since the error code makes the iterator an
// end iterator. Only the prefix is looked at, so the log, the figures and the corpus folder in the
// same place are passed over.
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
    // Splits on white space, so a value cannot hold a space; a key without a value at the end is
    // dropped and a repeated key keeps its last value. A missing file gives an empty map, which
    // the report takes as no figures.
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
            // The last such line wins: "stat::number_of_executed_units: 5120" gives "5120".
            fields >> last;
        }
    }
    return last.empty() ? "?" : last;
}

// Two decimals below 10, none from there on: "3.14159" gives "3.14" and "12.6" gives "13". Text
// that does not start with a number gives "?".
std::string Milliseconds(const std::string& text) {
    char* end = nullptr;
    const double ms = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return "?";
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, ms < 10 ? "%.2f" : "%.0f", ms);
    return formatted;
}

}  // namespace

int PrepareFuzzRun(const fs::path& source_dir, const fs::path& build_dir, const std::string& name, FuzzRun* run) {
    run->name = name;
    run->out = source_dir / "out" / "fuzz" / name;
    run->fuzzer = build_dir / "bin" / ("fuzz_" + name);
    if (!IsExecutable(run->fuzzer)) {
        std::fprintf(stderr, "vgalab fuzz: %s is not built (no %s)\n", name.c_str(), run->fuzzer.c_str());
        return kBuildFailedExitCode;
    }
    // The working corpus keeps what earlier runs found; the seeds join it.
    std::error_code error;
    fs::create_directories(run->out / "corpus", error);
    fs::copy(source_dir / "fuzz" / "corpus" / name, run->out / "corpus",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    // A target without a seed folder is accepted and starts from what its working corpus holds.
    if (error && error != std::errc::no_such_file_or_directory) {
        std::fprintf(stderr, "vgalab fuzz: cannot copy the corpus of %s into %s: %s\n", name.c_str(),
                     (run->out / "corpus").c_str(), error.message().c_str());
        return kCannotCreateExitCode;
    }
    // A run that ends early may write neither file, and the report would then print the previous
    // run's numbers as its own.
    for (const char* stale : {"figures", "slowest"}) fs::remove(run->out / stale, error);
    run->faults_before = Faults(run->out);
    run->started = fs::file_time_type::clock::now();
    return 0;
}

// The report depends on these settings: the final stats in the log are its fallback for the
// execution count, and the artifact prefix needs its closing slash because libFuzzer puts it
// straight before the file name.
ChildSetup FuzzerChild(const FuzzRun& run, int seconds) {
    ChildSetup child;
    child.path = run.fuzzer.string();
    child.args = {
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
    child.environment[pc::kFuzzStatsVariable] = (run.out / "figures").string();
    child.environment[pc::kFuzzSlowestVariable] = (run.out / "slowest").string();
    // Options the user has set are left as they are.
    if (!std::getenv("UBSAN_OPTIONS")) child.environment["UBSAN_OPTIONS"] = "print_stacktrace=1";
    child.input_from_null = true;
    child.output_path = (run.out / "fuzz.log").string();
    child.errors_to_output = true;
    // The launcher ignores Ctrl-C while the fuzzers run; they must not.
    child.signals_at_default = true;
    return child;
}

FuzzOutcome ReportFuzzRun(const FuzzRun& run) {
    const fs::path log = run.out / "fuzz.log";
    if (run.end.exec_error != 0) {
        std::printf("%s: cannot start: %s\n", run.name.c_str(), std::strerror(run.end.exec_error));
        return FuzzOutcome::kFault;
    }
    std::vector<std::string> faults;
    for (const std::string& name : Faults(run.out)) {
        std::error_code error;
        const fs::file_time_type written = fs::last_write_time(run.out / name, error);
        // A failing input found again keeps its name, so a name known from before counts when its
        // file was written since the start. If the time cannot be read, a known name does not
        // count.
        if (!run.faults_before.count(name) || (!error && written >= run.started)) {
            faults.push_back((run.out / name).string());
        }
    }
    const bool interrupted = run.end.signal == 0 && run.end.exit_code == kInterruptedExitCode;
    // An interrupted run is also failed here, so the tests below must rule out the interrupt
    // before they call it a fault.
    const bool failed = run.end.signal != 0 || run.end.exit_code != 0;
    const auto figures = ReadFigures(run.out / "figures");
    const std::string executions = figures.count("executions") ? figures.at("executions") : ExecutionsFromLog(log);
    std::string line = run.name + ": " + executions + " executions, " + std::to_string(faults.size()) +
                       (faults.size() == 1 ? " crash" : " crashes");
    if (!faults.empty()) {
        line += ": " + faults.front() + " (log: " + log.string() + ")";
    } else if (interrupted) {
        line += ", interrupted (log: " + log.string() + ")";
    } else if (failed) {
        // A fuzzer ended by signal 9 is shown as 137, one that exited with 1 as 1.
        const int code = run.end.signal != 0 ? SignalExitCode(run.end.signal) : run.end.exit_code;
        line += ", but the fuzzer ended with " + std::to_string(code) + " (log: " + log.string() + ")";
    } else if (figures.count("slowest_ms")) {
        line += ", slowest input " + Milliseconds(figures.at("slowest_ms")) + " ms (" +
                (figures.count("slowest_bytes") ? figures.at("slowest_bytes") : "?") + " bytes: " +
                (run.out / "slowest").string() + ")";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    // A new failing input outranks an interrupt, and is a fault even if the fuzzer exited with 0.
    if (!faults.empty() || (failed && !interrupted)) return FuzzOutcome::kFault;
    return interrupted ? FuzzOutcome::kInterrupted : FuzzOutcome::kClean;
}

}  // namespace launcher
