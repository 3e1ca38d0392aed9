// programs.txt as the launcher reads it: which names `run` accepts, how each
// program is called, and the demo tour in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// One demo run: name | folder | sample | keys | what the run shows.
struct ProgramLine {
    std::string name, folder, sample, keys, caption;
    int line_number = 0;
};

struct ProgramsList {
    std::vector<ProgramLine> lines;  // in order; a program has a line per demo run

    // Each program once, in the order of its first line.
    std::vector<std::string> Names() const;
    // The first line of NAME, or null when the list has no such program.
    const ProgramLine* Find(const std::string& name) const;
};

// False with a message naming the line when a line is not of the five fields;
// the caption takes the rest of its line, bars included.
bool ParseProgramsList(std::string_view text, ProgramsList* list, std::string* error);
bool ReadProgramsList(const std::string& path, ProgramsList* list, std::string* error);

// How the program is called: "NAME" for a sample of "-", which takes no
// arguments, else "NAME PICTURE".
std::string ProgramUsage(const ProgramLine& line);

// The names joined by ", ", for messages.
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace launcher
