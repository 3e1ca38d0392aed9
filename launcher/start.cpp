/*
 * Brings an executable from its start to a parsed command line, and turns lost output into a
 * failing exit code. StartCommand's steps depend on their order: the staleness check comes first,
 * and the list is read before the command line because parsing needs its names. A caller must test
 * exit_code before using the rest of Start.
 */
#include "launcher/start.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/exit_codes.h"

namespace launcher {

Start StartCommand(const Workbench& workbench, int argc, char** argv, const std::string& self, InputTimes& inputs) {
    Start start;
    if (const int code = RestartIfStale(workbench, argv, self, inputs); code != 0) {
        start.exit_code = code;
        return start;
    }
    std::string error;
    if (!ReadProgramsList(workbench.ProgramsListPath().string(), &start.list, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        start.exit_code = kBadListExitCode;
        return start;
    }
    start.line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), start.list.Names());
    const CommandLine& line = start.line;
    if (line.exit_code) {
        // Text that goes with exit code 0 was asked for and belongs on stdout; a complaint goes to
        // stderr.
        std::FILE* out = *line.exit_code == 0 ? stdout : stderr;
        std::fputs(line.text.c_str(), out);
        if (!line.text.ends_with('\n')) std::fputc('\n', out);
        start.exit_code = Finished(*line.exit_code);
        return start;
    }
    for (const std::string& note : line.notes) std::fprintf(stderr, "%s\n", note.c_str());
    return start;
}

int Finished(int exit_code) {
    const bool flushed = std::fflush(stdout) == 0;
    // Saved at once, since the calls below may change errno.
    const int error = errno;
    // ferror also catches a write that failed earlier, even when this last flush succeeds. errno
    // says nothing about that one, so its message gives no cause.
    if (flushed && !std::ferror(stdout)) return exit_code;
    std::fprintf(stderr, "vgalab: the output could not be written%s%s\n", flushed ? "" : ": ",
                 flushed ? "" : std::strerror(error));
    return kOutputLostExitCode;
}

}  // namespace launcher
