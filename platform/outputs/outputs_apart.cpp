#include "platform/outputs/outputs_apart.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/machine.h"
#include "platform/outputs/output_file.h"
#include "platform/pc.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// One file or folder by any name: the same device and inode once both are
// there, else the same place.
bool SamePlace(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    const bool a_there = ::stat(a.c_str(), &sa) == 0, b_there = ::stat(b.c_str(), &sb) == 0;
    if (a_there && b_there) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a_there == b_there && RealPlace(a) == RealPlace(b);
}

// The input, as a file there, that OUTPUT would replace; empty when none.
std::string InputAt(const std::string& output, const std::string& input) {
    for (const std::string& name : DosNameCandidates(input)) {
        if (SameFile(name, output)) return name;
    }
    return "";
}

std::string Named(const RunPath& path) { return path.what + " " + path.path; }

}  // namespace

std::string OutputsClash(const std::vector<RunPath>& outputs, const std::vector<RunPath>& inputs,
                         const RunPath& shots) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const RunPath& output = outputs[i];
        if (output.path.empty()) continue;
        if (!shots.path.empty() && SamePlace(output.path, shots.path)) {
            return Named(output) + " is the folder of " + Named(shots);
        }
        // A device or a pipe is written where it is, and replaces no file: /dev/null may take both.
        if (WritesInPlace(output.path)) continue;
        for (const RunPath& input : inputs) {
            if (input.path.empty()) continue;
            if (const std::string found = InputAt(output.path, input.path); !found.empty()) {
                return Named(output) + " is " + input.what + " " + found +
                       ": an output never replaces an input of its run";
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && !WritesInPlace(outputs[j].path) && SamePlace(outputs[j].path, output.path)) {
                return Named(outputs[j]) + " and " + Named(output) + " are one file: each output needs its own";
            }
        }
        if (shots.path.empty()) continue;
        const fs::path as_given(output.path);
        const std::string folder = as_given.has_parent_path() ? as_given.parent_path().string() : ".";
        if (IsShotsFolderFile(as_given.filename().string()) && SamePlace(folder, shots.path)) {
            return Named(output) + " is where a shot of " + Named(shots) + " goes";
        }
    }
    return "";
}

}  // namespace pc
