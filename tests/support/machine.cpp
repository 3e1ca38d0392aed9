/*
 * Builds an emulated PC for one test, makes it the current machine and resets the globals of the
 * video and input units, which would otherwise carry over from the test before. The current
 * machine and those globals are shared by the whole process, so two TestMachines can't be used
 * side by side. The screen readers take no machine and go through pc::Peek, so they are called
 * while one is alive.
 */
#include "tests/support/machine.h"

#include <cstdio>
#include <fstream>

#include "bufread/bufread.h"
#include "platform/pc.h"
#include "tests/support/run.h"
#include "video/video.h"

namespace vgalab_test {

TestMachine::TestMachine(const std::string& profile_name, bool trace, std::vector<std::string> args)
    : args_(std::move(args)) {
    pc::RunSettings settings;
    settings.adapter = profile_name;
    settings.keys = std::vector<pc::KeyEvent>{};
    if (trace) {
        trace_path_ = TempDir() + "/trace";
        settings.trace_path = trace_path_;
    }
    pc::AdapterProfile profile;
    pc::FindAdapterProfile(profile_name, &profile);
    // These pointers lead into the strings of args_, which therefore must not change afterwards.
    for (auto& a : args_) argv_.push_back(a.data());
    machine_ = std::make_unique<pc::Machine>(settings, profile, static_cast<int>(argv_.size()), argv_.data());
    pc::SetCurrentMachine(machine_.get());
    ModeInfoBlock = VbeModeInfo{};
    CurrentBank = 0;
    InputFile = pc::File{};
    BlockCounter = 0;
    BufferIndex = kInputBlockBytes;
    for (auto& b : InputBuffer) b = 0;
}

// The body runs before machine_ is destroyed, so the file is closed while its machine is still
// current, and no pointer to a dead machine stays behind.
TestMachine::~TestMachine() {
    if (InputFile.handle >= 0) pc::CloseFile(InputFile);
    pc::SetCurrentMachine(nullptr);
}

// Flushes first, so that lines still held in memory are in the file. Each call reads from the
// start and returns earlier lines again.
std::vector<std::string> TestMachine::Trace() {
    machine_->FlushTrace();
    std::vector<std::string> lines;
    std::ifstream in(machine_->TraceFileNow());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

// 320 * 200 = 64000 fits uint16_t, and so the uint16_t loops below can reach their end.
constexpr uint16_t kScreenBytes = pc::kMode13Width * pc::kMode13Height;

}  // namespace

std::vector<uint8_t> Mode13Screen() {
    std::vector<uint8_t> screen(kScreenBytes);
    for (uint16_t offset = 0; offset < kScreenBytes; ++offset) screen[offset] = pc::Peek(VideoSegment, offset);
    return screen;
}

std::vector<int> LitOffsets() {
    std::vector<int> lit;
    for (uint16_t offset = 0; offset < kScreenBytes; ++offset)
        if (pc::Peek(VideoSegment, offset) != 0) lit.push_back(offset);
    return lit;
}

}  // namespace vgalab_test
