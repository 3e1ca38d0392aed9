// One fuzz target's run in out/fuzz/NAME: its working corpus made ready, the
// fuzzer as a child of the launcher, and the target's line once it has ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>

#include "launcher/child.h"

namespace launcher {

struct FuzzRun {
    std::string name;
    std::filesystem::path fuzzer;  // build-fuzz/bin/fuzz_NAME
    std::filesystem::path out;     // out/fuzz/NAME
    std::set<std::string> faults_before;
    std::filesystem::file_time_type started;  // an input found again is written anew
    pid_t pid = -1;                           // while it runs
    ChildEnd end;
};

// The run of target NAME, built in BUILD_DIR, with its working corpus in
// SOURCE_DIR/out/fuzz/NAME/corpus: what earlier runs found, the seeds of
// SOURCE_DIR/fuzz/corpus/NAME joined to it. 0, or the exit code after a line
// (the fuzzer not built, the corpus not copied).
int PrepareFuzzRun(const std::filesystem::path& source_dir, const std::filesystem::path& build_dir,
                   const std::string& name, FuzzRun* run);

// The fuzzer for SECONDS on the run's corpus; its output goes to OUT/fuzz.log.
ChildSetup FuzzerChild(const FuzzRun& run, int seconds);

enum class FuzzOutcome { kClean, kFault, kInterrupted };

// Prints the ended run's line on standard output.
FuzzOutcome ReportFuzzRun(const FuzzRun& run);

}  // namespace launcher
