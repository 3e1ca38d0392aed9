// The launcher's own exit codes, after sysexits.h and the shell; the script
// uses the same. A run's codes, which the launcher passes on, are the
// platform's (platform/exit_codes.h).
#pragma once

#include <sysexits.h>

namespace launcher {

constexpr int kFailedExitCode = 1;                 // the command found a fault (a fuzz target's crash, a page
                                                   // unsound), or a tool it runs for that failed
constexpr int kUsageExitCode = EX_USAGE;           // a bad command line
constexpr int kNoInputExitCode = EX_NOINPUT;       // a file the launcher reads cannot be read
constexpr int kNoPackageExitCode = EX_UNAVAILABLE;  // a package cannot be installed (the script's)
constexpr int kBuildFailedExitCode = EX_SOFTWARE;  // the build failed, or what it should make is missing
constexpr int kCannotCreateExitCode = EX_CANTCREAT;  // a file or folder the launcher writes cannot be made
constexpr int kOutputLostExitCode = EX_IOERR;      // what the launcher printed could not be written
constexpr int kBadListExitCode = EX_CONFIG;        // programs.txt cannot be read
constexpr int kNotRunnableExitCode = 126;          // as a shell says it: found, but not runnable
constexpr int kNotStartedExitCode = 127;           // as a shell says it: not found, or not started at all

// As a shell gives the code of a child that SIGNAL ended.
constexpr int SignalExitCode(int signal) { return 128 + signal; }

}  // namespace launcher
