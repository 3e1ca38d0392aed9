// A run's outputs never land on its inputs, on one another or on its shots:
// checked before the run, by the program (its settings and arguments) and by
// the launcher, which alone sees the file --picture copies in.
#pragma once

#include <string>
#include <vector>

namespace pc {

struct RunPath {
    std::string what;  // as the user gave it: "--record", "VGALAB_TRACE", "the --picture file"
    std::string path;
};

// Why OUTPUTS cannot be written as asked, empty when they can: one is one of
// INPUTS (the same file by any name or link, or by a DOS name that finds it:
// ICE2.BMP finds ice2.bmp), two are one file, or one is the shots folder
// SHOTS or a name a shot takes in it. Empty paths are no output, input or
// shots; a device or a pipe, written where it is, replaces no file.
std::string OutputsClash(const std::vector<RunPath>& outputs, const std::vector<RunPath>& inputs,
                         const RunPath& shots);

}  // namespace pc
