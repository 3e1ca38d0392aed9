// programs.txt as the launcher reads it: which names `run` accepts, how each
// program is called, and the demo tour in order.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The run field: what `./vgalab run` takes besides the keys. The launcher's
// options first (--picture FILE, --adapter NAME, --seed N), then the
// program's own arguments; "-" for none. Paths are the source tree's.
struct RunField {
    std::string picture;                          // the program's ICE2.BMP; empty: none
    std::map<std::string, std::string> settings;  // VGALAB_ADAPTER, VGALAB_SEED
    std::vector<std::string> args;                // the program's own
};

// False with a message when FIELD is not of that form.
bool ParseRunField(std::string_view field, RunField* run, std::string* error);

// One demo run: name | folder | run | keys | what the run shows.
struct ProgramLine {
    std::string name, folder, run, keys, caption;
    int line_number = 0;
    RunField call;  // the run field taken apart
};

struct ProgramsList {
    std::vector<ProgramLine> lines;  // in order; a program has a line per demo run

    // Each program once, in the order of its first line.
    std::vector<std::string> Names() const;
    // The first line of NAME, or null when the list has no such program.
    const ProgramLine* Find(const std::string& name) const;
};

// False with a message naming the line when a line is not of the five fields
// or its run field is not as above; the caption takes the rest of its line,
// bars included.
bool ParseProgramsList(std::string_view text, ProgramsList* list, std::string* error);
bool ReadProgramsList(const std::string& path, ProgramsList* list, std::string* error);

// How the program is called: "NAME" when its run gives it no arguments, else
// "NAME PICTURE".
std::string ProgramUsage(const ProgramLine& line);

// The line's run as a user types it, from the source folder:
// ./vgalab run [--picture FILE] [--adapter NAME] [--seed N] --keys KEYS NAME ARGS,
// quoted for a POSIX shell where it must be. DEFAULT_SEED is what the run
// uses when its field gives no --seed (empty: none).
std::string RunCommandLine(const ProgramLine& line, const std::string& default_seed);

}  // namespace launcher
