// ./vgalab fuzz checks the names it is given before it has clang installed and
// the targets built: here in a tree of its own whose script only says it was
// called. Then the runs, with fuzzers that are shell scripts playing a
// fuzzer's part: what each is given, and the line each gets.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "platform/host/settings_names.h"
#include "tests/launcher/setting.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// A source tree with two declared targets and a script that notes each call in CALLS.
struct FuzzTree {
    Workbench workbench;
    fs::path calls;

    // Lays out just what FuzzCommand reads before it builds: the declarations in
    // fuzz/CMakeLists.txt and the script it calls for packages and builds.
    FuzzTree() {
        const fs::path root = vgalab_test::TempDir();
        workbench = {.source_dir = root / "src", .build_dir = root / "build"};
        calls = root / "calls";
        fs::create_directories(workbench.source_dir / "fuzz");
        fs::create_directories(workbench.build_dir);
        // The first line defines the function and declares no target; the case "function" below
        // checks that it is not taken for a name. The temporary stream closes at the end of the
        // statement, so the file is complete when it is read.
        std::ofstream(workbench.source_dir / "fuzz" / "CMakeLists.txt")
            << "function(vgalab_fuzz_target name)\nendfunction()\n"
               "vgalab_fuzz_target(fixedlayout SOURCES fixedlayout.cpp\n  LINKS video)\n"
               "vgalab_fuzz_target(rle8 SOURCES rle8.cpp)\n";
        const fs::path script = workbench.Script();
        // Each call appends its arguments as one line and then fails, so FuzzCommand stops at its
        // first call and nothing is installed or compiled.
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << calls.string() << "'\nexit " << kBuildFailedExitCode
                              << "\n";
        ::chmod(script.c_str(), 0755);
    }
    // The calls file comes into being with the first call, so the tests count on ReadText giving
    // an empty text for a file that is not there.
    std::string Calls() const { return vgalab_test::ReadText(calls.string()); }
};

// Names that must be refused, with or without a build.
struct NamesCase {
    std::vector<std::string> names;
    bool build;
    std::string fragment;  // of the line on standard error
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << "fuzz" << (c.build ? "" : " --no-build");
    for (const std::string& name : c.names) *os << " " << name;
}

class FuzzNames : public testing::TestWithParam<NamesCase> {};

// Runs FuzzCommand in this process with standard error captured. The captured text goes with each
// expectation, since it is no longer shown by itself.
TEST_P(FuzzNames, AreCheckedBeforeAnythingIsInstalledOrBuilt) {
    const FuzzTree tree;
    FuzzRequest request;
    request.names = GetParam().names;
    request.build = GetParam().build;
    testing::internal::CaptureStderr();
    const int code = FuzzCommand(tree.workbench, request);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kUsageExitCode) << err;
    EXPECT_NE(err.find(GetParam().fragment), std::string::npos) << err;
    // No call at all: the refusal came before the packages and before the build.
    EXPECT_EQ(tree.Calls(), "");
}

// A bad name after a good one is found too, and rle9, one character from rle8, gets a hint. The
// last case shows that --no-build does not skip the check.
INSTANTIATE_TEST_SUITE_P(
    Launcher, FuzzNames,
    testing::Values(NamesCase{{"abc"}, true, "vgalab fuzz: abc is not a fuzz target (fixedlayout, rle8)\n"},
                    NamesCase{{"rle8", "nosuch"}, true, "nosuch is not a fuzz target (fixedlayout, rle8)"},
                    NamesCase{{"rle9"}, true, "rle9 is not a fuzz target; did you mean rle8? (fixedlayout, rle8)"},
                    NamesCase{{"function"}, false, "function is not a fuzz target"}),
    [](const testing::TestParamInfo<NamesCase>& tested) {
        std::string name = tested.param.build ? "Build" : "NoBuild";
        for (const std::string& target : tested.param.names) name += "_" + target;
        return name;
    });

// The counterpart of FuzzNames: no names, or a declared one, get past the check and reach the
// script.
TEST(LauncherFuzzCommand, GoodNamesGoOnToThePackagesAndTheBuild) {
    for (const std::vector<std::string>& names : {std::vector<std::string>{}, std::vector<std::string>{"rle8"}}) {
        const FuzzTree tree;
        FuzzRequest request;
        request.names = names;
        testing::internal::CaptureStderr();
        EXPECT_EQ(FuzzCommand(tree.workbench, request), kBuildFailedExitCode);  // the script's own code
        testing::internal::GetCapturedStderr();
        // One line only: the failed packages step ends the command before a build is asked for.
        EXPECT_EQ(tree.Calls(), "_packages fuzz\n");
    }
}

// A built fuzz tree: each target a script given the body of a shell
// function run with the fuzzer's arguments; PREFIX is its -artifact_prefix.
struct BuiltFuzzTree {
    Workbench workbench;
    fs::path build_dir, out;

    // Each pair is a target's name and the shell code it runs. A target has to be in three places:
    // declared in the source tree, listed in the build's targets.txt, and present as
    // bin/fuzz_NAME.
    explicit BuiltFuzzTree(const std::vector<std::pair<std::string, std::string>>& targets) {
        const fs::path root = vgalab_test::TempDir();
        workbench = {.source_dir = root / "src", .build_dir = root / "build"};
        build_dir = workbench.source_dir / "build-fuzz";
        out = workbench.source_dir / "out" / "fuzz";
        fs::create_directories(workbench.source_dir / "fuzz" / "corpus");
        fs::create_directories(build_dir / "fuzz");
        fs::create_directories(build_dir / "bin");
        // Both streams stay open through the loop and are flushed when the constructor returns,
        // before a test appends to the files or runs anything.
        std::ofstream declared(workbench.source_dir / "fuzz" / "CMakeLists.txt");
        std::ofstream built(build_dir / "fuzz" / "targets.txt");
        for (const auto& [name, body] : targets) {
            declared << "vgalab_fuzz_target(" << name << " SOURCES " << name << ".cpp)\n";
            built << name << "\n";
            const fs::path fuzzer = build_dir / "bin" / ("fuzz_" + name);
            // The loop goes over the script's arguments; for -artifact_prefix=/x/clean/ the
            // expansion cuts up to the first equals sign and leaves /x/clean/. The body is called
            // with the same arguments, so $* in it is what the fuzzer was given.
            std::ofstream(fuzzer) << "#!/bin/sh\nfor a; do case $a in -artifact_prefix=*) PREFIX=${a#*=};; esac; done\n"
                                  << "target() {\n" << body << "\n}\ntarget \"$@\"\n";
            ::chmod(fuzzer.c_str(), 0755);
        }
    }
    // What the target's run wrote, from the log in its own folder below out/fuzz.
    std::string Log(const std::string& name) const {
        return vgalab_test::ReadText((out / name / "fuzz.log").string());
    }
};

struct FuzzEnd {
    int exit_code;
    std::string out, err;
};

// Runs all targets of the tree, as no names are set, without a build, since the tree has no script
// to call. Both streams are captured apart: the summary goes to standard error, the line of each
// target to standard output.
FuzzEnd Fuzz(const BuiltFuzzTree& tree, int seconds) {
    FuzzRequest request;
    request.seconds = seconds;
    request.build = false;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = FuzzCommand(tree.workbench, request);
    const std::string err = testing::internal::GetCapturedStderr();
    return {code, testing::internal::GetCapturedStdout(), err};
}

TEST(LauncherFuzzCommand, EachTargetRunsOnItsCorpusAndGetsItsLine) {
    const Setting jobs(pc::kJobsVariable, "1");  // one at a time: the lines in the list's order
    // The log of "clean" must show the launcher's own print_stacktrace=1 and nothing else, so a
    // value from the surrounding environment has to go; the next line removes the variable
    // altogether.
    const Setting no_options("UBSAN_OPTIONS", "");
    ::unsetenv("UBSAN_OPTIONS");
    // One script for each way to end. "clean" and "slow" report through the statistics file,
    // "crash" and "interrupted" through a line in the log, "failed" and "killed" not at all, which
    // gives a question mark for the count. Exit code 72 is taken as interrupted, and a crash is
    // counted by its crash- file.
    const BuiltFuzzTree tree({
        {"clean",
         "echo \"args: $*\"; echo \"stdin: $(cat)\"; echo \"ubsan: $UBSAN_OPTIONS\"; echo to-stderr >&2\n"
         "printf 'executions 1234\\nslowest_ms 3.14159\\nslowest_bytes 42\\n' > \"$VGALAB_FUZZ_STATS\""},
        {"crash", "echo 'stat::number_of_executed_units: 77'; echo x > \"${PREFIX}crash-abc\"; exit 1"},
        {"interrupted", "echo 'stat::number_of_executed_units: 5'; exit 72"},
        {"failed", "exit 3"},
        {"killed", "kill -TERM $$"},
        {"slow", "printf 'executions 9\\nslowest_ms 250.4\\n' > \"$VGALAB_FUZZ_STATS\""},
    });
    // Its interpreter does not exist, so the start itself fails with "No such file or directory"
    // although the file is there and executable.
    const fs::path broken = tree.build_dir / "bin" / "fuzz_broken";
    std::ofstream(tree.workbench.source_dir / "fuzz" / "CMakeLists.txt", std::ios::app)
        << "vgalab_fuzz_target(broken SOURCES broken.cpp)\n";
    // Added to both lists, as a target has to be declared and built to be run.
    std::ofstream(tree.build_dir / "fuzz" / "targets.txt", std::ios::app) << "broken\n";
    std::ofstream(broken) << "#!/no/such/shell\n";
    ::chmod(broken.c_str(), 0755);
    fs::create_directories(tree.workbench.source_dir / "fuzz" / "corpus" / "clean");
    std::ofstream(tree.workbench.source_dir / "fuzz" / "corpus" / "clean" / "seed") << "seed";

    const FuzzEnd end = Fuzz(tree, 5);
    // An interrupted target is among them too, but crashes and failures outrank it: the code is 1,
    // not 130.
    EXPECT_EQ(end.exit_code, kFailedExitCode) << end.err;
    const std::string out = tree.out.string();
    EXPECT_EQ(end.err, "vgalab fuzz: 7 targets for 5 s each, 1 at a time (logs in " + out + ")\n");
    // Times are shown to three significant digits: 3.14159 becomes 3.14 and 250.4 becomes 250.
    // "slow" gave no size, hence the question mark. "killed" ended by SIGTERM, signal 15, shown as
    // 128 + 15 = 143.
    EXPECT_EQ(end.out,
              "clean: 1234 executions, 0 crashes, slowest input 3.14 ms (42 bytes: " + out + "/clean/slowest)\n"
              "crash: 77 executions, 1 crash: " + out + "/crash/crash-abc (log: " + out + "/crash/fuzz.log)\n"
              "interrupted: 5 executions, 0 crashes, interrupted (log: " + out + "/interrupted/fuzz.log)\n"
              "failed: ? executions, 0 crashes, but the fuzzer ended with 3 (log: " + out + "/failed/fuzz.log)\n"
              "killed: ? executions, 0 crashes, but the fuzzer ended with 143 (log: " + out + "/killed/fuzz.log)\n"
              "slow: 9 executions, 0 crashes, slowest input 250 ms (? bytes: " + out + "/slow/slowest)\n"
              "broken: cannot start: No such file or directory\n");
    // The whole log, so it fixes the arguments and their order, an empty standard input, and that
    // standard error lands in the log too. The corpus is the one below out, not the one in the
    // source tree.
    EXPECT_EQ(tree.Log("clean"), "args: -max_total_time=5 -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 "
                                 "-close_fd_mask=1 -artifact_prefix=" + out + "/clean/ " + out + "/clean/corpus\n"
                                 "stdin: \nubsan: print_stacktrace=1\nto-stderr\n");
    // The seed from fuzz/corpus/clean has reached the corpus folder the fuzzer worked on.
    EXPECT_EQ(vgalab_test::ReadText((tree.out / "clean" / "corpus" / "seed").string()), "seed");
}

TEST(LauncherFuzzCommand, AnInterruptedRunIs130AndACrashFoundBeforeIsNotFoundAgain) {
    const Setting jobs(pc::kJobsVariable, "4");
    // "second" ends well, so the interruption of "first" alone decides the exit code.
    const BuiltFuzzTree tree({{"first", "exit 72"}, {"second", "echo 'stat::number_of_executed_units: 8'"}});
    fs::create_directories(tree.out / "second");
    std::ofstream(tree.out / "second" / "crash-old") << "x";
    // An hour back puts the file clearly before the start of the run, whatever the resolution of
    // file times; it must not count as a crash of this run.
    fs::last_write_time(tree.out / "second" / "crash-old", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const FuzzEnd end = Fuzz(tree, 1);
    EXPECT_EQ(end.exit_code, SignalExitCode(SIGINT)) << end.err;
    // Four jobs are allowed, but with two targets no more than two can run.
    EXPECT_NE(end.err.find(", 2 at a time"), std::string::npos) << end.err;
    // Side by side: in the order they end.
    EXPECT_NE(end.out.find("first: ? executions, 0 crashes, interrupted (log: " + tree.out.string() +
                           "/first/fuzz.log)\n"),
              std::string::npos)
        << end.out;
    // Without a statistics file the line leaves the slowest input out.
    EXPECT_NE(end.out.find("second: 8 executions, 0 crashes\n"), std::string::npos) << end.out;
}

}  // namespace
}  // namespace launcher
