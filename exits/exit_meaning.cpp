/*
 * Turns an exit code into a phrase, the most specific source first: the switch over named codes,
 * then the table of run-time errors, then the open range from kFirstRuntimeErrorExitCode up. The
 * context only adds names to the wording, and an empty sample, picture path or adapter has its own
 * fallback.
 */
#include "exits/exit_meaning.h"

#include "platform/exit_codes.h"
#include "platform/host/settings.h"

namespace launcher {
namespace {

struct RuntimeError {
    int code;
    const char* meaning;
};
// A run-time error without a row here is still reported, by its number alone, if it lies in the
// range ExitMeaning tests last.
constexpr RuntimeError kRuntimeErrors[] = {
    {.code = 100, .meaning = "a read past the end of the file"},
    {.code = 101, .meaning = "a disk write error"},
    {.code = 103, .meaning = "a file not open"},
    {.code = 106, .meaning = "an invalid numeric format"},
    {.code = 200, .meaning = "division by zero"},
    {.code = 205, .meaning = "a floating point overflow"},
    {.code = 207, .meaning = "an invalid floating point operation"},
};

// A sample of "-" means the program takes no arguments, while an empty one only drops the example.
// For viewbmp with samples/astronaut.bmp the text ends in "e.g. ./vgalab run viewbmp
// samples/astronaut.bmp".
std::string Usage(const ExitContext& context) {
    if (context.sample == "-") return "usage: " + context.usage + ", no arguments";
    std::string usage = "usage: " + context.usage;
    if (!context.sample.empty()) usage += ", e.g. ./vgalab run " + context.program + " " + context.sample;
    return usage;
}

}  // namespace

std::string ExitMeaning(int exit_code, const ExitContext& context) {
    switch (exit_code) {
        case 0: return "";
        case pc::kWrongArgumentCountExitCode: return "wrong number of arguments (" + Usage(context) + ")";
        case pc::kCannotOpenExitCode:
            return context.picture_path.empty() ? "the file cannot be opened"
                                                : "the file cannot be opened: " + context.picture_path;
        case pc::kAccessDeniedExitCode:
            return "access denied: " + (context.picture_path.empty() ? std::string("the file") : context.picture_path) +
                   " cannot be opened as a file (a folder of that name, or no permission to read it)";
        case pc::kNoVideoModeExitCode:
            return "the video mode cannot be set on this adapter (" +
                   (context.adapter.empty() ? std::string(pc::kDefaultAdapterProfile) : context.adapter) + ")";
        case pc::kBadSettingExitCode: return "a bad platform setting (the message above says which)";
        case pc::kOutputLostExitCode: return "a shot or the trace could not be written (the message above says which)";
        // EX_SOFTWARE, which no program ends with: the page's when its module
        // fails under a run, the launcher's when a build fails.
        case pc::kModuleFailedExitCode:
            return "no program's own code: the page's module failed under the run, or the launcher could not build "
                   "what it runs (the message above says which)";
        case pc::kBreakExitCode: return "Ctrl-Break, or the end of the key script";
        default: break;
    }
    // Only codes without a case above get here, so a row for one of those codes would never be
    // used.
    for (const RuntimeError& error : kRuntimeErrors) {
        if (error.code == exit_code) return "run-time error " + std::to_string(exit_code) + ", " + error.meaning;
    }
    // Has to follow the table, or the listed codes would lose their meaning: 200 gives "run-time
    // error 200, division by zero".
    if (exit_code >= pc::kFirstRuntimeErrorExitCode) return "run-time error " + std::to_string(exit_code);
    return "a code the programs do not use";
}

}  // namespace launcher
