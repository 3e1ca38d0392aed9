// The launcher's own exit codes, after sysexits.h; the script uses the same.
#pragma once

namespace launcher {

constexpr int kUsageExitCode = 64;        // EX_USAGE: a bad command line
constexpr int kNoPackageExitCode = 69;    // EX_UNAVAILABLE: a package cannot be installed (the script's)
constexpr int kBuildFailedExitCode = 70;  // EX_SOFTWARE: the build failed, or what it should make is missing
constexpr int kCannotCreateExitCode = 73;  // EX_CANTCREAT: a file or folder the launcher writes cannot be made
constexpr int kOutputLostExitCode = 74;   // EX_IOERR: what the launcher printed could not be written
constexpr int kBadListExitCode = 78;      // EX_CONFIG: programs.txt cannot be read

}  // namespace launcher
