#include "launcher/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace launcher {
namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_pending = 0;  // a signal that came before the child was there

void PassOn(int signal_number) {
    if (g_child > 0) {
        ::kill(static_cast<pid_t>(g_child), signal_number);
    } else {
        g_pending = signal_number;
    }
}

std::vector<std::string> ChildEnvironment(const ChildSetup& child) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!child.environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : child.environment) {
        if (value) env.push_back(name + "=" + *value);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildEnd RunChild(const ChildSetup& child) {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe there.
    std::vector<std::string> argv_strings{child.path};
    argv_strings.insert(argv_strings.end(), child.args.begin(), child.args.end());
    std::vector<std::string> env_strings = ChildEnvironment(child);
    std::vector<char*> argv = Pointers(argv_strings), envp = Pointers(env_strings);

    // The child reports a failed exec through this pipe; a successful one closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {.exec_error = errno};

    struct sigaction ignore {}, pass_on {}, old_int {}, old_quit {}, old_term {}, old_hup {};
    ignore.sa_handler = SIG_IGN;
    pass_on.sa_handler = PassOn;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    ::sigaction(SIGTERM, &pass_on, &old_term);
    ::sigaction(SIGHUP, &pass_on, &old_hup);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        ::sigaction(SIGTERM, &old_term, nullptr);
        ::sigaction(SIGHUP, &old_hup, nullptr);
        if (child.input_from_null) {
            const int in = ::open("/dev/null", O_RDONLY);
            if (in >= 0) ::dup2(in, 0);
        }
        if (!child.output_path.empty()) {
            const int out = ::open(child.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (out < 0) {
                const int error = errno;
                (void)!::write(report[1], &error, sizeof error);
                ::_exit(127);
            }
            ::dup2(out, 1);
            if (child.errors_to_output) ::dup2(out, 2);
        }
        if (!child.working_dir.empty() && ::chdir(child.working_dir.c_str()) != 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    ChildEnd end;
    if (pid < 0) {
        end.exec_error = errno;
    } else {
        g_child = pid;
        if (g_pending != 0) ::kill(pid, g_pending);
        int error = 0;
        ssize_t got;
        do got = ::read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        if (got == sizeof error) end.exec_error = error;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        g_child = 0;
        g_pending = 0;
        if (WIFSIGNALED(status)) {
            end.signal = WTERMSIG(status);
        } else {
            end.exit_code = WEXITSTATUS(status);
        }
    }
    ::close(report[0]);
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::sigaction(SIGTERM, &old_term, nullptr);
    ::sigaction(SIGHUP, &old_hup, nullptr);
    return end;
}

void EndAsChild(const ChildEnd& end) {
    if (end.signal != 0) {
        // The child has dumped its core where it could; the launcher's would only hide it.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(end.signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, end.signal);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(end.signal);
        std::_Exit(128 + end.signal);
    }
    std::exit(end.exit_code);
}

}  // namespace launcher
