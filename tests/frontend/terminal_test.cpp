// A program whose keyboard is a terminal: driven through a pseudo-terminal,
// it reads raw keys and leaves the terminal's settings as it found them,
// however it ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sanitizers.h"
#include "platform/host/settings_names.h"
#include "tests/frontend/echo_file.h"
#include "tests/support/run.h"

extern char** environ;

namespace vgalab_test {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A child on a fresh pseudo-terminal, with the terminal's settings at the start.
class PtyRun {
public:
    PtyRun(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv_strings = {program};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<std::string> env_strings;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            if (kv.rfind("VGALAB_", 0) == 0 || kv.rfind("DISPLAY=", 0) == 0 || kv.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env_strings.push_back(kv);
        }
        env_strings.insert(env_strings.end(), env.begin(), env.end());
        std::vector<char*> argv, envp;
        for (auto& s : argv_strings) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        // The settings at the start are read before the child exists: read
        // after the fork, they may already be the child's raw mode.
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
        ::tcgetattr(slave, &at_start_);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(master_);
            if (::login_tty(slave) != 0) ::_exit(127);
            const struct rlimit no_core = {0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave one
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(slave);
    }
    ~PtyRun() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    bool started() const { return pid_ > 0 && master_ >= 0; }

    // Reads what the child wrote, so that it never blocks on a full terminal.
    void Drain(int wait_ms) {
        struct pollfd p = {master_, POLLIN, 0};
        while (::poll(&p, 1, wait_ms) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            output_.append(buffer, static_cast<size_t>(n));
            wait_ms = 0;
        }
    }
    // Waits until the child has the terminal in raw mode.
    bool WaitForRaw() {
        const auto deadline = steady_clock::now() + seconds(60);
        while (steady_clock::now() < deadline) {
            termios now{};
            if (::tcgetattr(master_, &now) == 0 && !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO)) return true;
            Drain(10);
        }
        return false;
    }
    // Waits until the child sleeps in a system call: after WaitForRaw, the
    // poll of its wait for a key.
    bool WaitForSleep() {
        const auto deadline = steady_clock::now() + seconds(60);
        const std::string stat_path = "/proc/" + std::to_string(pid_) + "/stat";
        while (steady_clock::now() < deadline) {
            std::ifstream stat(stat_path);
            std::string line;
            std::getline(stat, line);
            const size_t name_end = line.rfind(')');
            if (name_end != std::string::npos && line.compare(name_end, 3, ") S") == 0) return true;
            Drain(10);
        }
        return false;
    }
    // ThreadSanitizer runs a program's signal handlers itself, and now and then
    // drops a signal that lands between the terminal going raw and the
    // program's first wait for a key (a few runs in a hundred under load; never
    // once the program waits). Under it the signal is sent once the program
    // waits; the other builds send it as soon as the terminal is raw.
    void WaitBeforeSignal() {
#if defined(VGALAB_THREAD_SANITIZER)
        EXPECT_TRUE(WaitForSleep());
#endif
    }
    // Waits for a line of the key echo program's file, reading what the child writes meanwhile.
    bool WaitForLine(const std::string& path, const std::string& wanted) {
        const auto deadline = steady_clock::now() + seconds(60);
        while (steady_clock::now() < deadline) {
            if (HasLine(path, wanted)) return true;
            Drain(20);
        }
        return false;
    }
    void Type(const std::string& bytes) {
        [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
        Drain(50);
    }
    // The exit code, or 128 + the signal that ended it; -1 on a timeout.
    int Wait() {
        const auto deadline = steady_clock::now() + seconds(60);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (steady_clock::now() > deadline) return -1;
            Drain(10);
        }
        reaped_ = true;
        Drain(0);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool SettingsAsAtStart() const {
        termios now{};
        return ::tcgetattr(master_, &now) == 0 && SameSettings(now, at_start_);
    }
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    termios at_start_{};
    std::string output_;
};

struct Echo {
    std::string out = TempDir() + "/echo";
    PtyRun run{BinDir() + "/keyecho", {out}, {std::string(pc::kHeadlessVariable) + "=1"}};
};

TEST(Terminal, RawKeysWithThePcCodes) {
    Echo echo;
    ASSERT_TRUE(echo.run.started());
    ASSERT_TRUE(echo.run.WaitForRaw()) << echo.run.output();
    // Keys as a terminal sends them; a lone Esc is known by the pause after it,
    // so the q goes once the program has read the Esc.
    echo.run.Type("a\r\x1b[A\x1bOP\x1b[6~\x7f\x1bx");
    ASSERT_TRUE(echo.run.WaitForLine(echo.out, "45"));
    echo.run.Type("\x1b");
    ASSERT_TRUE(echo.run.WaitForLine(echo.out, "27"));
    echo.run.Type("q");
    EXPECT_EQ(echo.run.Wait(), 0) << echo.run.output();
    EXPECT_EQ(EchoLines(echo.out), (std::vector<std::string>{"97", "13", "0", "72", "0", "59", "0", "81", "8", "0", "45",
                                                         "27", "113", "text", "exit 0"}));
    EXPECT_TRUE(echo.run.SettingsAsAtStart());
    EXPECT_EQ(echo.run.output().find("q"), std::string::npos) << "keys were echoed: " << echo.run.output();
}

TEST(Terminal, CtrlCIsCtrlBreakAndTheTerminalComesBack) {
    Echo echo;
    ASSERT_TRUE(echo.run.WaitForRaw());
    echo.run.WaitBeforeSignal();
    echo.run.Type("\x03");  // the terminal turns it into SIGINT
    EXPECT_EQ(echo.run.Wait(), 255);
    EXPECT_EQ(EchoLines(echo.out), (std::vector<std::string>{"exit 255"}));
    EXPECT_TRUE(echo.run.SettingsAsAtStart());
}

TEST(Terminal, CtrlCDuringAPassEndsAtTheNextKeyRead) {
    Echo echo;
    ASSERT_TRUE(echo.run.WaitForRaw());
    echo.run.Type("p");
    ASSERT_TRUE(echo.run.WaitForLine(echo.out, "112"));  // the Ctrl-C during the pass, not before it
    echo.run.Type("\x03");
    EXPECT_EQ(echo.run.Wait(), 255);
    EXPECT_EQ(EchoLines(echo.out), (std::vector<std::string>{"112", "pass done", "exit 255"}));
    EXPECT_TRUE(echo.run.SettingsAsAtStart());
}

// The first Ctrl-C is the PC's Ctrl-Break; a second before the next key read
// ends the run at once, and takes away what it left unfinished.
TEST(Terminal, ASecondCtrlCEndsTheRunAndLeavesNothingOfItsOutputs) {
    const std::string dir = TempDir();
    const std::string out = TempDir() + "/echo";
    PtyRun run{BinDir() + "/keyecho",
               {out},
               {std::string(pc::kHeadlessVariable) + "=1", std::string(pc::kTraceVariable) + "=" + dir + "/new/trace.txt",
                std::string(pc::kRecordVariable) + "=" + dir + "/new/run.webp"}};
    ASSERT_TRUE(run.WaitForRaw());
    run.Type("p");
    ASSERT_TRUE(run.WaitForLine(out, "112"));
    run.Type("\x03");
    run.Type("\x03");
    EXPECT_EQ(run.Wait(), 128 + SIGINT);
    EXPECT_EQ(EchoLines(out), (std::vector<std::string>{"112"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_TRUE(run.SettingsAsAtStart());
}

TEST(Terminal, ASignalLeavesTheTerminalAsItWas) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        Echo echo;
        ASSERT_TRUE(echo.run.WaitForRaw());
        echo.run.WaitBeforeSignal();
        ::kill(echo.run.pid(), sig);
        EXPECT_EQ(echo.run.Wait(), 128 + sig) << sig;
        EXPECT_TRUE(echo.run.SettingsAsAtStart()) << sig;
    }
}

TEST(Terminal, RunTimeErrorLeavesTheTerminalAsItWas) {
    Echo echo;
    ASSERT_TRUE(echo.run.WaitForRaw());
    echo.run.Type("!");
    EXPECT_EQ(echo.run.Wait(), 200);
    EXPECT_NE(echo.run.output().find("Runtime error 200 at "), std::string::npos) << echo.run.output();
    EXPECT_TRUE(echo.run.SettingsAsAtStart());
}

TEST(Terminal, AProgramReadsItsKeyFromTheTerminal) {
    PtyRun run(BinDir() + "/viewbmp", {Sample("astronaut.bmp")}, {std::string(pc::kHeadlessVariable) + "=1"});
    ASSERT_TRUE(run.WaitForRaw());
    run.Type("\x1b");
    EXPECT_EQ(run.Wait(), 0) << run.output();
    EXPECT_TRUE(run.SettingsAsAtStart());
}

// With no display and the keys from the terminal, a graphics program says
// once why nothing shows and where its keys come from; a text-mode program,
// or a run that asked for no window, has nothing to explain.
TEST(Terminal, WithoutADisplayAGraphicsProgramSaysWhereItsKeysComeFrom) {
    const std::string note = "no window (no display: DISPLAY and WAYLAND_DISPLAY are not set); running without one, "
                             "keys from this terminal";
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool said;
    };
    const Case cases[] = {
        {"graphics", "viewbmp", {Sample("astronaut.bmp")}, {}, true},
        {"text_mode", "palread", {}, {}, false},
        {"headless_asked_for", "viewbmp", {Sample("astronaut.bmp")}, {std::string(pc::kHeadlessVariable) + "=1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run(BinDir() + "/" + c.program, c.args, c.env);
        ASSERT_TRUE(run.WaitForRaw());
        run.Type("\x1b");
        EXPECT_EQ(run.Wait(), 0) << run.output();
        const size_t at = run.output().find(note);
        EXPECT_EQ(at != std::string::npos, c.said) << run.output();
        if (c.said) {
            EXPECT_EQ(run.output().find(note, at + 1), std::string::npos) << "once: " << run.output();
        }
    }
}

}  // namespace
}  // namespace vgalab_test
