// The codes a run ends with, which the front ends and the page give back and
// the launcher's words (exits/) explain: a program's own, the run-time
// errors', and the platform's, which are sysexits.h's so that no program's
// code can pass for one of them.
#pragma once

#include <sysexits.h>

namespace pc {

// A program's own (docs/running.md, "Exit codes").
constexpr int kWrongArgumentCountExitCode = 1;
constexpr int kCannotOpenExitCode = 2;
constexpr int kNoVideoModeExitCode = 3;
// A failed open's DOS error: a folder of that name, or a file that may not be read.
constexpr int kAccessDeniedExitCode = 5;
// A run-time error ends the program with its number, the first at 100.
constexpr int kFirstRuntimeErrorExitCode = 100;
// Ctrl-Break, the window closed, or the key script at its end.
constexpr int kBreakExitCode = 255;

// A setting refused, outputs that clash, no window to be had, no such program
// or adapter: the run did not start.
constexpr int kBadSettingExitCode = EX_USAGE;
// A page's run ended by what its module cannot survive (an abort, a trap,
// memory exhausted); a native run so ended dies by a signal.
constexpr int kModuleFailedExitCode = EX_SOFTWARE;
// A shot, the trace, the recording or the console could not be written in full:
// the run ends with it in place of the program's code.
constexpr int kOutputLostExitCode = EX_IOERR;

}  // namespace pc
