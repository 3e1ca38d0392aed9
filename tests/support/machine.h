// An emulated PC inside the test process, for unit tests of the units that
// programs are built from. The unit state of video and bufread starts fresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace vgalab_test {

// How a test lays out mode 13h's memory: chain 4, or the planes unchained.
enum class Memory { Chained, Unchained };

class TestMachine {
public:
    // profile: an adapter profile name; trace: record INT 10h calls and port writes.
    explicit TestMachine(const std::string& profile = pc::kDefaultAdapterProfile, bool trace = false,
                         std::vector<std::string> args = {"program"});
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    pc::Machine& machine() { return *machine_; }
    pc::Adapter& adapter() { return machine_->adapter(); }
    // The trace so far.
    std::vector<std::string> Trace();

private:
    std::string trace_path_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    std::unique_ptr<pc::Machine> machine_;
};

// Mode 13h's screen as a program reads it at A000:0000, for the tests that
// read whole screens thousands of times (this file compiles optimised): its
// 64000 bytes, [y * 320 + x], and the offsets of the pixels that are not 0.
std::vector<uint8_t> Mode13Screen();
std::vector<int> LitOffsets();

}  // namespace vgalab_test
