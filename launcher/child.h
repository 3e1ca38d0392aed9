// Running a program as a child of the launcher: the launcher must outlive it
// to explain its exit code, so a spawned child and a wait rather than exec
// alone. Every child the launcher starts is started here.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/signals.h"

namespace launcher {

// Variables to set, or with no value to remove, over the launcher's own.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

struct ChildSetup {
    std::string path;               // executed as is, also its argv[0]
    std::vector<std::string> args;  // after argv[0]
    EnvironmentChanges environment;
    std::string output_path;        // empty: stdout inherited
    bool errors_to_output = false;  // stderr into output_path too
    bool input_from_null = false;   // stdin from /dev/null
    std::string working_dir;        // empty: the launcher's own
    // Ctrl-C, Ctrl-\, SIGTERM and SIGHUP at their defaults even when the
    // launcher was started ignoring them; else as it was started.
    bool signals_at_default = false;
};

struct ChildEnd {
    int exit_code = 0;   // when it exited
    int signal = 0;      // when a signal ended it
    int exec_error = 0;  // errno when it could not be started
};

// Starts CHILD, with FORWARDER passing the signals on to it: its pid, or -1
// with the errno in *ERROR (a file, the folder or the program it could not
// have).
pid_t StartChild(const ChildSetup& child, SignalForwarder& forwarder, int* error);

struct EndedChild {
    pid_t pid = -1;
    ChildEnd end;
};

// Waits for FORWARDER's child PID to end, or with -1 for any of them, and
// takes it off the forwarder; none when there is no child to wait for.
std::optional<EndedChild> WaitForChild(pid_t pid, SignalForwarder& forwarder);

// Runs CHILD under FORWARDER, which children of other threads may share,
// and waits for it.
ChildEnd RunChild(const ChildSetup& child, SignalForwarder& forwarder);

// Runs the child and waits for it. Meanwhile Ctrl-C and Ctrl-\ are the
// child's alone (the terminal sends them to both), and a SIGTERM or SIGHUP
// sent to the launcher is passed on to it.
ChildEnd RunChild(const ChildSetup& child);

// Ends the launcher as the child ended: its exit code, or its signal raised
// again (128 + n if that does not end the launcher).
[[noreturn]] void EndAsChild(const ChildEnd& end);

// How many children the launcher runs side by side: VGALAB_JOBS, else the cores.
size_t Jobs();

// Whether the launcher may run PATH.
bool IsExecutable(const std::filesystem::path& path);

// Runs PATH with ARGS (after argv[0]) in place of the launcher, in its
// environment: returns only when it cannot, with the errno.
int ExecInPlace(const std::string& path, const std::vector<std::string>& args);

}  // namespace launcher
