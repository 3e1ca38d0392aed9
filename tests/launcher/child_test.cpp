// The launcher's children: what they are given (arguments, environment,
// files, folder, signals), how their end is reported, and the signals the
// launcher passes on to them. Each child is a small /bin/sh script.
#include "launcher/child.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

ChildSetup Shell(const std::string& script) {
    ChildSetup child;
    child.path = "/bin/sh";
    child.args = {"-c", script, "sh"};
    return child;
}

// A signal's disposition for one test, the old one put back after it.
class Disposition {
public:
    Disposition(int signal_number, void (*handler)(int)) : signal_(signal_number) {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigaction(signal_, &action, &old_);
    }
    ~Disposition() { ::sigaction(signal_, &old_, nullptr); }

private:
    int signal_;
    struct sigaction old_ {};
};

TEST(LauncherChild, EndsAreReportedAsExitCodeSignalOrStartError) {
    const ChildEnd exited = RunChild(Shell("exit 3"));
    EXPECT_EQ(exited.exit_code, 3);
    EXPECT_EQ(exited.signal, 0);
    EXPECT_EQ(exited.exec_error, 0);

    const ChildEnd killed = RunChild(Shell("kill -KILL $$"));
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(killed.exec_error, 0);

    ChildSetup missing;
    missing.path = vgalab_test::TempDir() + "/no-such-program";
    EXPECT_EQ(RunChild(missing).exec_error, ENOENT);

    ChildSetup not_executable;
    not_executable.path = vgalab_test::TempDir() + "/not-executable";
    std::ofstream(not_executable.path) << "#!/bin/sh\n";
    EXPECT_EQ(RunChild(not_executable).exec_error, EACCES);
}

TEST(LauncherChild, TakesItsArgumentsEnvironmentFilesAndFolder) {
    const fs::path dir = vgalab_test::TempDir();
    fs::create_directories(dir / "work");
    ::setenv("VGALAB_CHILD_TEST_GONE", "here", 1);
    ::setenv("VGALAB_CHILD_TEST_KEPT", "kept", 1);
    ChildSetup child = Shell(
        "echo \"$0 $1 $VGALAB_CHILD_TEST_SET ${VGALAB_CHILD_TEST_GONE-unset} $VGALAB_CHILD_TEST_KEPT\"; "
        "pwd; cat; echo error >&2");
    child.args.push_back("two words");
    child.environment["VGALAB_CHILD_TEST_SET"] = "set";
    child.environment["VGALAB_CHILD_TEST_GONE"] = std::nullopt;
    child.output_path = (dir / "output.txt").string();
    child.errors_to_output = true;
    child.input_from_null = true;
    child.working_dir = (dir / "work").string();
    const ChildEnd end = RunChild(child);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(vgalab_test::ReadText((dir / "output.txt").string()),
              "sh two words set unset kept\n" + fs::canonical(dir / "work").string() + "\nerror\n");

    // Standard error stays the launcher's unless asked for.
    child.errors_to_output = false;
    testing::internal::CaptureStderr();
    RunChild(child);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error\n");
    EXPECT_EQ(vgalab_test::ReadText((dir / "output.txt").string()),
              "sh two words set unset kept\n" + fs::canonical(dir / "work").string() + "\n");
    ::unsetenv("VGALAB_CHILD_TEST_GONE");
    ::unsetenv("VGALAB_CHILD_TEST_KEPT");
}

TEST(LauncherChild, AnOutputOrFolderThatCannotBeHadIsAStartError) {
    const fs::path dir = vgalab_test::TempDir();
    ChildSetup no_output = Shell("exit 0");
    no_output.output_path = (dir / "missing" / "output.txt").string();
    EXPECT_EQ(RunChild(no_output).exec_error, ENOENT);

    ChildSetup no_folder = Shell("exit 0");
    no_folder.working_dir = (dir / "missing").string();
    EXPECT_EQ(RunChild(no_folder).exec_error, ENOENT);

    // The output is opened where the launcher is, not in the child's folder.
    fs::create_directories(dir / "work");
    ChildSetup both = Shell("echo here");
    both.output_path = (dir / "output.txt").string();
    both.working_dir = (dir / "work").string();
    EXPECT_EQ(RunChild(both).exec_error, 0);
    EXPECT_EQ(vgalab_test::ReadText((dir / "output.txt").string()), "here\n");
}

// Ctrl-C is the child's to take as the launcher had it before: a shell's
// background job, started with it ignored, keeps it ignored.
TEST(LauncherChild, HasCtrlCAsTheLauncherHadIt) {
    {
        const Disposition as_default(SIGINT, SIG_DFL);
        EXPECT_EQ(RunChild(Shell("kill -INT $$; exit 5")).signal, SIGINT);
    }
    {
        const Disposition ignored(SIGINT, SIG_IGN);
        const ChildEnd end = RunChild(Shell("kill -INT $$; exit 5"));
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.exit_code, 5);
    }
}

// The launcher itself ignores Ctrl-C while a child runs (the terminal sends
// it to both), and passes a SIGTERM or SIGHUP on to the child.
TEST(LauncherChild, SignalsToTheLauncherArePassedOnOrIgnored) {
    const Disposition as_default(SIGINT, SIG_DFL);
    const ChildEnd ignored = RunChild(Shell("kill -INT $PPID; exit 6"));
    EXPECT_EQ(ignored.exit_code, 6);
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        // Ten seconds to end unless the signal comes.
        const ChildEnd end = RunChild(Shell("kill -" + std::to_string(signal_number) + " $PPID; exec sleep 10"));
        EXPECT_EQ(end.signal, signal_number);
    }
}

// The fuzzers take Ctrl-C even from a launcher started ignoring it.
TEST(LauncherChild, SignalsAtTheirDefaultsAreSoWhateverTheLauncherHad) {
    const Disposition ignored(SIGINT, SIG_IGN);
    SignalForwarder forwarder;
    ChildSetup child = Shell("kill -INT $$; exit 5");
    child.signals_at_default = true;
    int error = 0;
    const pid_t pid = StartChild(child, forwarder, &error);
    ASSERT_GT(pid, 0) << error;
    const std::optional<EndedChild> ended = WaitForChild(pid, forwarder);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->end.signal, SIGINT);
}

TEST(LauncherChild, AChildThatCannotStartIsNoChild) {
    SignalForwarder forwarder;
    ChildSetup missing;
    missing.path = vgalab_test::TempDir() + "/no-such-program";
    int error = 0;
    EXPECT_EQ(StartChild(missing, forwarder, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(WaitForChild(-1, forwarder));
}

TEST(LauncherChildDeathTest, TheLauncherEndsAsTheChildEnded) {
    EXPECT_EXIT(EndAsChild({.exit_code = 9}), testing::ExitedWithCode(9), "");
    EXPECT_EXIT(EndAsChild({.signal = SIGTERM}), testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace launcher
