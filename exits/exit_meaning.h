// What a program's exit code means, for the one line `run` adds when a
// program ends with a code other than 0.
#pragma once

#include <string>

namespace launcher {

// What the launcher knows of the run, to name the file, the usage or the adapter.
struct ExitContext {
    std::string program;       // viewbmp
    std::string usage;         // viewbmp PICTURE
    std::string sample;        // samples/astronaut.bmp, or "-" for none
    std::string picture_path;  // the first argument made absolute; empty without one
    std::string adapter;       // the adapter the run asked for
};

// "wrong number of arguments (usage: ...)" and the like; empty for 0.
std::string ExitMeaning(int exit_code, const ExitContext& context);

}  // namespace launcher
