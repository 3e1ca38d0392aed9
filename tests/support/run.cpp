/*
 * Starts the built programs as child processes and gathers what they leave behind. RunProgram
 * gives the child files for its standard streams, a rebuilt environment and a time limit, then
 * reads those files back into a RunResult. StartWaiting instead returns while the child still
 * runs, with a pipe as its input, and the WaitingRun then owns both the process and the pipe end.
 * Directories come from TempDir, below one root per test process. The other helpers turn pictures,
 * traces and directory contents into values a test can compare.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/outputs/png.h"
#include "platform/host/settings_names.h"

extern char** environ;

namespace vgalab_test {
namespace fs = std::filesystem;

namespace {


struct TempRoot {
    std::string path;
    TempRoot() {
        std::string base = fs::temp_directory_path().string() + "/vgalab-test-XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr) std::abort();
        // mkdtemp creates the directory with mode 0700; it is widened so that a program run under
        // AsOrdinaryUser can pass through it.
        path = buf.data();
        ::chmod(path.c_str(), 0755);
    }
    ~TempRoot() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The root is made on first use and removed at normal exit. Forked children leave by _exit or
// exec, so they never run this destructor on the parent's files.
TempRoot& Root() {
    static TempRoot root;
    return root;
}

}  // namespace

std::string BinDir() { return VGALAB_BIN_DIR; }
std::string SourceDir() { return VGALAB_SOURCE_DIR; }
std::string Sample(const std::string& file) { return SourceDir() + "/samples/" + file; }

// Meant for RunOptions::wrapper: the closing "--" ends setpriv's own options, so the program's
// path can follow. The path is absolute because execve does not search PATH.
std::vector<std::string> AsOrdinaryUser() {
    if (::geteuid() != 0) return {};
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

std::string TempDir() {
    // Tests run programs from threads of their own too.
    static std::atomic<int> counter{0};
    std::string dir = Root().path + "/" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // The creation mode is subject to the umask, so write access for other users is set separately
    // afterwards.
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0777);
    return dir;
}

std::string WriteFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    const std::string s = ReadText(path);
    return {s.begin(), s.end()};
}

std::vector<uint8_t> FixedLayout::Bytes() const {
    std::vector<uint8_t> bytes(kFixedPaletteOffset, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // An entry {10, 20, 30} is written as 30, 20, 10, 0.
    for (const auto& entry : palette) {
        bytes.push_back(entry[2]);
        bytes.push_back(entry[1]);
        bytes.push_back(entry[0]);
        bytes.push_back(0);
    }
    for (int y = kFixedHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kFixedWidth; ++x) bytes.push_back(At(x, y));
    }
    return bytes;
}

std::vector<std::string> RunResult::Shots() const {
    std::vector<std::string> shots;
    if (shots_dir.empty()) return shots;
    // Counting stops at the first gap: with 000, 001 and 003 present, only the first two are
    // listed, then final.png if it exists.
    for (int i = 0;; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.png", i);
        if (!fs::exists(shots_dir + name)) break;
        shots.push_back(shots_dir + name);
    }
    if (HasFinal()) shots.push_back(shots_dir + "/final.png");
    return shots;
}

bool RunResult::HasFinal() const { return !shots_dir.empty() && fs::exists(shots_dir + "/final.png"); }

RunResult RunProgram(const std::string& name, const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result;
    const std::string dir = TempDir();
    const std::string out_path = dir + "/stdout", err_path = dir + "/stderr", in_path = dir + "/stdin";
    {
        // The block closes the stream, so the text is on disk before the child opens the file.
        std::ofstream in(in_path, std::ios::binary);
        in << options.stdin_text;
    }
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        const size_t eq = kv.find('=');
        // Settings inherited from the test's own environment are dropped, so that only the options
        // decide them. The split is at the first '=': A=b=c gives A the value b=c.
        if (eq == std::string::npos || kv.rfind("VGALAB_", 0) == 0) continue;
        env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env[pc::kHeadlessVariable] = "1";
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    // An empty but present string still sets the variable; only nullopt leaves it out.
    if (options.keys) env[pc::kKeysVariable] = *options.keys;
    if (!options.adapter.empty()) env[pc::kAdapterVariable] = options.adapter;
    if (options.seed) env[pc::kSeedVariable] = std::to_string(*options.seed);
    if (options.shots) {
        result.shots_dir = dir + "/shots";
        env[pc::kShotsVariable] = result.shots_dir;
    }
    const std::string trace_path = dir + "/trace";
    if (options.trace) env[pc::kTraceVariable] = trace_path;
    // Applied last, so an entry here overrides any setting above, headless included.
    for (const auto& [k, v] : options.env) env[k] = v;

    std::vector<std::string> argv_strings = options.wrapper;
    argv_strings.push_back(BinDir() + "/" + name);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    // These pointers refer into argv_strings, which must not change from here until the exec.
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    const std::string cwd = options.working_dir.empty() ? dir : options.working_dir;
    // The argument and environment arrays are built before the fork, since a child forked from a
    // threaded process should not allocate memory.
    pid_t pid = ::fork();
    if (pid == 0) {
        // A failed chdir shows up as exit code 126, a failed exec as 127.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Zero from WNOHANG means the child is still running. After a timeout the blocking waitpid
    // reaps it, and its SIGKILL status becomes exit code -1 below.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << name << " did not end within 120 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(out_path);
    result.err = ReadText(err_path);
    if (options.trace) {
        std::istringstream lines(ReadText(trace_path));
        for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
    }
    return result;
}

WaitingRun StartWaiting(const std::string& name, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env) {
    WaitingRun run;
    int keys[2];
    // Close-on-exec keeps the write end out of the program, so closing run.keys gives it end of
    // file. The dup2 copy on standard input does not carry the flag.
    if (::pipe2(keys, O_CLOEXEC) != 0) return run;
    const std::string path = BinDir() + "/" + name;
    std::vector<std::string> argv_strings{path};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_strings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    run.pid = ::fork();
    // The child leads its own process group, so the destructor's kill of -pid also reaches
    // processes it started.
    if (run.pid == 0) {
        ::setpgid(0, 0);
        ::dup2(keys[0], STDIN_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setenv(pc::kHeadlessVariable, "1", 1);
        // Laid over the inherited environment, which is not filtered here as it is in RunProgram.
        for (const auto& [variable, value] : env) ::setenv(variable.c_str(), value.c_str(), 1);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(keys[0]);
    run.keys = keys[1];
    return run;
}

int WaitingRun::Wait() {
    // 6000 polls of 10 ms make the minute.
    for (int i = 0; i < 6000 && pid > 0; ++i) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            // Forgetting the reaped pid keeps the destructor from signalling a number the system
            // may reuse. The returned status is raw, to be read with WIFEXITED and its kin.
            pid = -1;
            return status;
        }
        ::usleep(10000);
    }
    return -1;
}

WaitingRun::~WaitingRun() {
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (keys >= 0) ::close(keys);
}

size_t FilesBelow(const std::string& dir) {
    size_t files = 0;
    std::error_code error;
    // The error-code forms do not throw when entries vanish during the walk; an error ends the
    // count early, and a missing directory gives 0.
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) ++files;
    }
    return files;
}

bool WaitForFiles(const std::string& dir, size_t count) {
    for (int i = 0; i < 6000; ++i) {
        if (FilesBelow(dir) >= count) return true;
        ::usleep(10000);
    }
    return false;
}

pc::Picture LoadShot(const std::string& path) {
    pc::Picture picture;
    std::string error;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(pc::ReadPng(path, &picture, &error)) << path << ": " << error;
    return picture;
}

// For example, "out 3C8 05" and then 3F, 00, 10 written to 3C9 give loads[0][5] = {3F, 00, 10},
// and the next triple goes to entry 6.
DacWrites DacFromTrace(const std::vector<std::string>& trace) {
    DacWrites dac;
    int index = 0, component = 0;
    std::array<uint8_t, 3> pending{};
    for (const std::string& line : trace) {
        unsigned port = 0, value = 0;
        if (std::sscanf(line.c_str(), "out %x %x", &port, &value) != 2) continue;
        if (port == 0x3C8) {
            index = static_cast<int>(value);
            // An unfinished triple is dropped when a new index is written.
            component = 0;
            dac.loads.emplace_back();
        } else if (port == 0x3C9) {
            // Data written before any index goes into a load of its own, starting at entry 0.
            if (dac.loads.empty()) dac.loads.emplace_back();
            pending[static_cast<size_t>(component)] = static_cast<uint8_t>(value);
            if (++component == 3) {
                dac.loads.back()[index] = pending;
                // Entry 255 is followed by entry 0.
                index = (index + 1) & 0xFF;
                component = 0;
            }
        }
    }
    return dac;
}

}  // namespace vgalab_test
