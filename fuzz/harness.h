// In-process runs of a program's main block for fuzz targets: a new emulated
// machine for every input, headless, without key reads from standard input,
// shots or trace, and the input as a file in a scratch folder that is the
// current directory while the program runs. No process is started, so an
// input costs what the program's own work costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/settings.h"

namespace vgalab_fuzz {

struct ProgramRun {
    void (*main)() = nullptr;            // the program's main block, e.g. pc::ProgramMain
    std::string file_name = "ICE2.BMP";  // the input's name in the scratch folder
    std::vector<std::string> args = {};  // the program's arguments, e.g. {file_name}
    std::string adapter = pc::kDefaultAdapterProfile;  // an adapter profile name
    std::string keys = "Esc";            // a key script; its end reads as Ctrl-Break
    // After each run, with its machine still current: closes the files the
    // program left open and puts the program's and its units' state back as a
    // new process has it (each unit's own reset, and pc::ProgramReset for a
    // program's own state). A file still open after it is a fault of the
    // target: the harness aborts.
    void (*reset)() = nullptr;
};

// Runs the program once with the input; returns its exit code. A bad setting
// of RUN aborts: it is a fault of the target, not of the input.
int RunProgram(const ProgramRun& run, const uint8_t* data, size_t size);

// What each run since the last call ended with: its exit code and a digest of
// the adapter's memory and DAC. Kept only after KeepOutcomes(true), for the
// replay that runs every input twice: state left over from one input shows
// as another outcome of the next.
void KeepOutcomes(bool keep);
std::vector<uint64_t> TakeOutcomes();

// The scratch folder the inputs are written into (made on first use, removed
// at exit).
const std::string& ScratchFolder();

}  // namespace vgalab_fuzz
