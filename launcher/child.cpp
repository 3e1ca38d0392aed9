/*
 * Starts child processes with posix_spawn, waits for them and turns their wait status into a
 * ChildEnd. StartChild builds the argument and environment arrays, spawns, and puts the pid on the
 * SignalForwarder; WaitForChild reaps a child and takes its pid off again, so the two calls belong
 * together, as RunChild joins them. EndAsChild then ends the launcher the way a ChildEnd says,
 * while ExecInPlace does without a child and replaces the launcher itself.
 */
#include "launcher/child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "launcher/exit_codes.h"
#include "launcher/text.h"
#include "platform/host/settings_names.h"

extern char** environ;

namespace launcher {
namespace {

// With A=0, B=2 and C=3 inherited, the changes A to 1 and B to no value give C=3, A=1: a changed
// name is first dropped from the inherited entries, then added back if it has a value, so the
// child does not see the old value beside the new.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (value) env.push_back(name + "=" + *value);
    }
    return env;
}

std::vector<std::string> Argv(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The pointers lead into STRINGS, which must outlive their use and stay unchanged meanwhile; the
// null at the end is where exec and posix_spawn stop reading.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// waitpid without options reports a child only once it has ended, so what is not a signal is an
// exit.
ChildEnd EndOf(int status) {
    if (WIFSIGNALED(status)) return {.signal = WTERMSIG(status)};
    return {.exit_code = WEXITSTATUS(status)};
}

}  // namespace

pid_t StartChild(const ChildSetup& child, SignalForwarder& forwarder, int* error) {
    std::vector<std::string> argv_strings = Argv(child.path, child.args);
    std::vector<std::string> env_strings = ChildEnvironment(child.environment);
    std::vector<char*> argv = Pointers(argv_strings), envp = Pointers(env_strings);

    // In this order: the output is opened where the launcher is, then the child moves.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (child.input_from_null) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!child.output_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, child.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // After the open, so that descriptor 2 becomes a copy of the new 1 and both share one file
        // offset.
        if (child.errors_to_output) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (!child.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.working_dir.c_str());

    // The forwarder's ignoring is the launcher's alone.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults = forwarder.ChildDefaults();
    if (child.signals_at_default) {
        for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // The error number is the return value here, not errno.
    const int result = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        *error = result;
        return -1;
    }
    forwarder.Add(pid);
    return pid;
}

std::optional<EndedChild> WaitForChild(pid_t pid, SignalForwarder& forwarder) {
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid, &status, 0)) < 0) {
        // A signal handled during the wait interrupts it; the child has not ended by that, so the
        // wait starts again.
        if (errno != EINTR) return std::nullopt;
    }
    // ENDED rather than PID, which may be -1 for whichever child ends first.
    forwarder.Remove(ended);
    return EndedChild{.pid = ended, .end = EndOf(status)};
}

ChildEnd RunChild(const ChildSetup& child) {
    SignalForwarder forwarder;
    return RunChild(child, forwarder);
}

ChildEnd RunChild(const ChildSetup& child, SignalForwarder& forwarder) {
    int error = 0;
    const pid_t pid = StartChild(child, forwarder, &error);
    if (pid < 0) return {.exec_error = error};
    const std::optional<EndedChild> ended = WaitForChild(pid, forwarder);
    return ended ? ended->end : ChildEnd{};
}

void EndAsChild(const ChildEnd& end) {
    if (end.signal != 0) {
        // The child has dumped its core where it could; the launcher's would only hide it.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(end.signal, SIG_DFL);
        // A blocked signal would stay pending after the raise, so it is unblocked first.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, end.signal);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(end.signal);
        std::_Exit(SignalExitCode(end.signal));
    }
    std::exit(end.exit_code);
}

size_t Jobs() {
    if (const char* jobs = std::getenv(pc::kJobsVariable); jobs && AllDigits(jobs) && std::atoi(jobs) > 0) {
        return static_cast<size_t>(std::atoi(jobs));
    }
    // hardware_concurrency may give 0 when the number is not known; one job is the least.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool IsExecutable(const std::filesystem::path& path) { return ::access(path.c_str(), X_OK) == 0; }

int ExecInPlace(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv_strings = Argv(path, args);
    std::vector<char*> argv = Pointers(argv_strings);
    ::execv(argv[0], argv.data());
    return errno;
}

}  // namespace launcher
