// Whole-program runs for tests: the real executables, headless, with the
// platform's settings, and what a user would see of them afterwards.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "palette/fixed_layout.h"
#include "platform/devices/scanout.h"

namespace vgalab_test {

struct RunOptions {
    std::optional<std::string> keys;      // VGALAB_KEYS; none: stdin is used
    std::string stdin_text;               // what standard input holds
    std::string adapter;                  // VGALAB_ADAPTER when not empty
    std::optional<uint64_t> seed;         // VGALAB_SEED
    bool shots = false;                   // VGALAB_SHOTS into a fresh directory
    bool trace = false;                   // VGALAB_TRACE into a fresh file
    std::string working_dir;              // empty: the test's own temporary directory
    std::map<std::string, std::string> env;  // anything else
    std::vector<std::string> wrapper;     // a command to run the program under (setpriv ...)
};

struct RunResult {
    int exit_code = -1;  // -1: killed by a signal
    std::string out, err;
    std::string shots_dir;     // when shots
    std::vector<std::string> trace;  // the trace lines, when trace
    // The pictures written, in order, final.png last when there is one.
    std::vector<std::string> Shots() const;
    bool HasFinal() const;
};

// build/bin/NAME with args; the run is killed after 120 s.
RunResult RunProgram(const std::string& name, const std::vector<std::string>& args, const RunOptions& options = {});

// A run that waits: build/bin/NAME (the launcher too) with ARGS and ENV
// over the test's environment, headless, in a process group of its own, its
// keys from a pipe kept open, so that it waits at its first key read until
// ended. Standard output and error go to /dev/null, no core is dumped.
struct WaitingRun {
    pid_t pid = -1;
    int keys = -1;  // the pipe's end to write keys into
    // Waits up to a minute for the run to end: its wait status, or -1.
    int Wait();
    WaitingRun() = default;
    WaitingRun(WaitingRun&& other) noexcept : pid(std::exchange(other.pid, -1)), keys(std::exchange(other.keys, -1)) {}
    WaitingRun& operator=(WaitingRun&&) = delete;
    ~WaitingRun();
};
WaitingRun StartWaiting(const std::string& name, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {});
// The regular files below DIR, as many as there are now (a run writes there meanwhile).
size_t FilesBelow(const std::string& dir);
// Waits up to a minute until at least COUNT regular files are below DIR.
bool WaitForFiles(const std::string& dir, size_t count);

// Root may write to any file: run as an ordinary user, so that a read-only
// file or folder is read-only to the program. Empty when the tests run as one already.
std::vector<std::string> AsOrdinaryUser();

std::string BinDir();
std::string SourceDir();
std::string Sample(const std::string& file);  // SOURCE/samples/file

// A fresh directory below the test temporary directory, removed at exit.
std::string TempDir();
std::string WriteFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
// The file's whole text; empty when it cannot be read.
std::string ReadText(const std::string& path);

// A picture of the fixed layout: header bytes up to the palette, 256 palette
// entries (blue, green, red, 0), then the pixels bottom row first.
struct FixedLayout {
    uint8_t palette[256][3] = {};  // red, green, blue as in the file, 0 to 255
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kFixedPixels, 0);  // [y * 320 + x], y = 0 the top row
    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * kFixedWidth + static_cast<size_t>(x)]; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kFixedWidth + static_cast<size_t>(x)]; }
    std::vector<uint8_t> Bytes() const;
};

// The picture a shot holds; fails the test when it cannot be read.
pc::Picture LoadShot(const std::string& path);

// Trace helpers: the DAC as the program wrote it through 3C8h/3C9h (6-bit values).
struct DacWrites {
    // Each complete load of entries, in order: index -> (r, g, b), per 3C8h write.
    std::vector<std::map<int, std::array<uint8_t, 3>>> loads;
};
DacWrites DacFromTrace(const std::vector<std::string>& trace);

}  // namespace vgalab_test
