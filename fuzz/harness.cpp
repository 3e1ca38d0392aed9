/*
 * Runs a program's main block in this process on one input, so that fuzz targets need not start
 * another process. A run writes the input into a scratch folder shared by all runs, enters that
 * folder, builds a new machine, and goes back to the caller's folder once the machine is gone. The
 * key cache, the scratch folder and the kept outcomes are process-wide and unlocked, so runs must
 * follow one another on one thread. Setup errors and files left open go through Fault, which ends
 * the process.
 */
#include "fuzz/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/devices/adapter.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/run_program.h"
#include "platform/pc.h"

namespace vgalab_fuzz {
namespace {

void RemoveScratch();

// Cleans up by hand because abort runs no destructors, so the static Scratch would leave its
// folder behind.
[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz harness: %s\n", what.c_str());
    RemoveScratch();
    std::abort();
}

std::string Errno() { return std::strerror(errno); }

constexpr const char* kScratchPrefix = "vgalab-fuzz-";

// A run that ended at once (a fault found, a signal) leaves its scratch
// folder behind: the folders of processes that are gone are removed.
void RemoveLeftScratch(const std::string& base) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kScratchPrefix)) continue;
        // The number ends at the next dash: "vgalab-fuzz-1234-abcdef" gives 1234. A name without a
        // number there, such as "vgalab-fuzz-import-abcdef", gives 0 and is passed over.
        const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), nullptr, 10);
        // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM means
        // it lives under another user, and its folder stays. A pid of 0 would ask about the
        // caller's own process group.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

struct Scratch {
    std::string path;
    int folder = -1;

    Scratch() {
        // A folder in memory when there is one: a disk's file system may
        // write a file out at its close when it was truncated and rewritten,
        // which would cost more than the run itself.
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        if (::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
        RemoveLeftScratch(base);
        std::string pattern = base + "/" + kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) Fault("cannot make a scratch folder " + pattern + ": " + Errno());
        path = pattern;
        folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) Fault("cannot open the scratch folder " + path + ": " + Errno());
    }
    ~Scratch() { Remove(); }
    // May run more than once: the descriptor and the path are reset, so a second call does
    // nothing.
    void Remove() {
        if (folder >= 0) ::close(folder);
        folder = -1;
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
        path.clear();
    }
};

// Null until the Scratch constructor has finished, so a Fault raised inside it does not enter the
// static's initialisation again.
Scratch* g_scratch = nullptr;

Scratch& TheScratch() {
    static Scratch scratch;
    g_scratch = &scratch;
    return scratch;
}

void RemoveScratch() {
    if (g_scratch) g_scratch->Remove();
}

void WriteInput(const Scratch& scratch, const std::string& name, const uint8_t* data, size_t size) {
    const int fd = ::openat(scratch.folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fault("cannot write " + scratch.path + "/" + name + ": " + Errno());
    size_t done = 0;
    // A write may take only part of the data, so the loop goes on from where it stopped. An empty
    // input skips it and leaves an empty file.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fault("cannot write " + scratch.path + "/" + name + ": " + Errno());
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// The script parsed once for all the runs that share it.
const std::vector<pc::KeyEvent>& Keys(const std::string& script) {
    static std::string parsed_script;
    static std::vector<pc::KeyEvent> keys;
    // Tells "nothing parsed yet" from an empty script, which would otherwise equal the initial
    // parsed_script.
    static bool parsed = false;
    if (!parsed || script != parsed_script) {
        std::string error;
        keys.clear();
        if (!pc::ParseKeyScript(script, &keys, &error)) Fault("key script '" + script + "': " + error);
        parsed_script = script;
        parsed = true;
    }
    return keys;
}

}  // namespace

const std::string& ScratchFolder() { return TheScratch().path; }

namespace {
bool g_keep_outcomes = false;
std::vector<uint64_t> g_outcomes;

// Folds a run's end into one number to compare within this process. The exit code is mixed into
// the top byte, so 100 flips bits there by 0x64, and codes 256 apart look alike.
uint64_t Outcome(int exit_code, const pc::Adapter& adapter) {
    const std::string_view memory(reinterpret_cast<const char*>(adapter.Memory()), pc::Adapter::kMemoryBytes);
    const auto& dac = adapter.Dac();
    const std::string_view colours(reinterpret_cast<const char*>(dac.data()), sizeof dac);
    const std::hash<std::string_view> hash;
    return hash(memory) ^ (hash(colours) * 31) ^ (static_cast<uint64_t>(exit_code) << 56);
}
}  // namespace

void KeepOutcomes(bool keep) {
    g_keep_outcomes = keep;
    g_outcomes.clear();
}

std::vector<uint64_t> TakeOutcomes() { return std::exchange(g_outcomes, {}); }

int RunProgram(const ProgramRun& run, const uint8_t* data, size_t size) {
    if (!run.main) Fault("no main block to run");
    pc::RunSettings settings;
    settings.adapter = run.adapter;
    settings.keys = Keys(run.keys);
    settings.seed = 0;  // the same noise for the same input
    settings.view = pc::RunSettings::View::Headless;
    pc::AdapterProfile profile;
    if (!pc::FindAdapterProfile(run.adapter, &profile)) Fault("unknown adapter '" + run.adapter + "'");
    std::vector<std::string> args{"program"};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away while the
    // machine uses them.
    for (std::string& arg : args) argv.push_back(arg.data());

    const Scratch& scratch = TheScratch();
    WriteInput(scratch, run.file_name, data, size);
    // The caller's folder is taken back after the run: libFuzzer's own paths
    // (corpus, artifacts) may be relative to it.
    const int caller = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (caller < 0) Fault("cannot open the current folder: " + Errno());
    if (::fchdir(scratch.folder) != 0) Fault("cannot enter " + scratch.path + ": " + Errno());

    int exit_code = 0;
    int left_open = 0;
    {
        pc::Machine machine(std::move(settings), profile, static_cast<int>(argv.size()), argv.data());
        exit_code = pc::RunProgram(machine, {.main_block = run.main, .after_finish = [&](pc::Machine& ended, int code) {
            // The outcome is taken before the reset can disturb what the run left, and the open
            // files are counted after it, since closing them is the reset's duty.
            if (g_keep_outcomes) g_outcomes.push_back(Outcome(code, ended.adapter()));
            if (run.reset) run.reset();
            left_open = ended.OpenFiles();
        }});
    }
    if (::fchdir(caller) != 0) Fault("cannot go back to the caller's folder: " + Errno());
    ::close(caller);
    // Checked only here, with the machine destroyed and the caller's folder restored; the count
    // was saved while the machine still existed.
    if (left_open != 0) {
        Fault(std::to_string(left_open) + " file(s) still open after the reset: the target's reset must close them");
    }
    return exit_code;
}

}  // namespace vgalab_fuzz
