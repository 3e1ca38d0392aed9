// The fuzz targets' harness: a new machine each run, the input as the named
// file in a scratch folder that is the current directory while the program
// runs, the program's end caught as its exit code, nothing kept between runs.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/harness.h"
#include "platform/pc.h"

namespace {

// Runs small programs through vgalab_fuzz::RunProgram and checks what they saw and how they ended.
// A program under test is a plain function without parameters or result, so it leaves its findings
// in the global g_seen, which the test reads once RunProgram has returned. Two parameterised
// suites cover the input file and the ways to end. The tests after them run a program more than
// once to look for state that carries over, and end with an open file that no reset closes.
struct Seen {
    int argument_count = -1;
    std::vector<std::string> arguments;
    std::vector<uint8_t> bytes;
    std::string folder;
    uint8_t key = 0;
    uint8_t bios_mode = 0;
    uint16_t random = 0;
};
Seen g_seen;

// Reads the file its first argument names, or ICE2.BMP, a byte a record.
void ReadsItsInput() {
    // Clearing first matters because the loops below append: bytes and arguments of an earlier
    // case would otherwise stay in front.
    g_seen = Seen{};
    g_seen.argument_count = pc::ArgumentCount();
    // Program arguments count from 1, so the loop includes ArgumentCount() itself.
    for (int i = 1; i <= pc::ArgumentCount(); ++i) g_seen.arguments.push_back(pc::Argument(i));
    g_seen.folder = std::filesystem::current_path().string();
    pc::File file;
    // With a record size of 1, the record count of a read is a byte count.
    pc::OpenForReading(file, pc::ArgumentCount() > 0 ? pc::Argument(1) : "ICE2.BMP", 1);
    if (pc::LastFileError() != 0) pc::EndProgram(2);
    for (;;) {
        uint8_t byte = 0;
        uint32_t records = 0;
        pc::ReadRecords(file, &byte, 1, &records);
        // An empty file stops here on the first pass and leaves bytes empty, which is what the
        // case without input expects.
        if (records != 1) break;
        g_seen.bytes.push_back(byte);
    }
    pc::CloseFile(file);
    g_seen.key = pc::WaitForKey();
    pc::WaitForKey();  // past the script's end: Ctrl-Break
}

// A case's words as a test name: letters and digits, the rest as underscores.
std::string CaseName(const std::string& words) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative char values. "PIC.BMP of 3
    // bytes" becomes "PIC_BMP_of_3_bytes".
    for (const char c : words) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

struct InputCase {
    std::string file_name;
    std::vector<std::string> args;
    std::vector<uint8_t> input;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << (c.file_name.empty() ? "ICE2.BMP" : c.file_name) << " of " << c.input.size() << " bytes";
}

class HarnessInput : public testing::TestWithParam<InputCase> {};

TEST_P(HarnessInput, IsTheNamedFileInTheCurrentFolderAndTheCallersFolderStays) {
    const std::string caller = std::filesystem::current_path().string();
    vgalab_fuzz::ProgramRun run{.main = ReadsItsInput};
    // Set only when the case names a file, so the other cases test the harness's own default name.
    if (!GetParam().file_name.empty()) run.file_name = GetParam().file_name;
    run.args = GetParam().args;
    const std::vector<uint8_t>& input = GetParam().input;
    // The 255 comes from the second WaitForKey in ReadsItsInput, which finds the script used up.
    EXPECT_EQ(vgalab_fuzz::RunProgram(run, input.empty() ? nullptr : input.data(), input.size()), 255);
    EXPECT_EQ(g_seen.bytes, input);
    EXPECT_EQ(g_seen.arguments, GetParam().args);
    EXPECT_EQ(g_seen.key, 27) << "the default script types one Esc";
    // Compares the folders themselves, not their spelling, so a path through a symbolic link still
    // matches.
    EXPECT_EQ(std::filesystem::equivalent(g_seen.folder, vgalab_fuzz::ScratchFolder()), true) << g_seen.folder;
    EXPECT_EQ(std::filesystem::current_path().string(), caller);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, HarnessInput,
                         testing::Values(InputCase{"", {}, {'B', 'M', 0, 255, 13}},
                                         InputCase{"PIC.BMP", {"PIC.BMP", "-x"}, {1, 2, 3}},
                                         InputCase{"", {}, {}}),
                         [](const testing::TestParamInfo<InputCase>& param) {
                             const InputCase& c = param.param;
                             return CaseName((c.file_name.empty() ? std::string("ICE2.BMP") : c.file_name) + " of " +
                                             std::to_string(c.input.size()) + " bytes");
                         });

struct EndCase {
    const char* what;
    // A plain function pointer, so the lambdas in the cases can't capture anything.
    void (*main)();
    std::string keys;
    int exit_code;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class HarnessEnd : public testing::TestWithParam<EndCase> {};

TEST_P(HarnessEnd, IsTheExitCode) {
    const vgalab_fuzz::ProgramRun run{.main = GetParam().main, .keys = GetParam().keys};
    EXPECT_EQ(vgalab_fuzz::RunProgram(run, nullptr, 0), GetParam().exit_code) << GetParam().what;
}

// The program with the endless loop has no way out of its own: only the end of the key script can
// stop it, with 255. The key's code case returns 'x', 120, to show that a key's value reaches the
// exit code.
INSTANTIATE_TEST_SUITE_P(
    Fuzz, HarnessEnd,
    testing::Values(EndCase{"returns", [] {}, "Esc", 0},
                    EndCase{"ends with 7", [] { pc::EndProgram(7); }, "Esc", 7},
                    EndCase{"run-time error 100", [] { pc::StopWithRuntimeError(100); }, "Esc", 100},
                    EndCase{"ends with the key's code", [] { pc::EndProgram(pc::WaitForKey()); }, "x", 'x'},
                    EndCase{"reads past the script", [] { for (;;) pc::WaitForKey(); }, "a b", 255},
                    EndCase{"no keys at all", [] { pc::WaitForKey(); }, "", 255}),
    [](const testing::TestParamInfo<EndCase>& param) { return CaseName(param.param.what); });

// Sets mode 13h and draws the random number it reads after seeding.
void RecordsMachineState() {
    g_seen = Seen{};
    // Read before the interrupt below changes the mode, so it shows the state the run began with.
    g_seen.bios_mode = pc::Peek(pc::kBiosDataSegment, pc::kBiosVideoModeOffset);
    pc::SeedRandomFromClock();
    g_seen.random = pc::Random(60000);
    pc::CpuRegisters regs;
    regs.ax = 0x0013;
    pc::CallInterrupt(0x10, regs);
}

TEST(FuzzHarness, EachRunHasANewMachineWithTheSameSeed) {
    const vgalab_fuzz::ProgramRun run{.main = RecordsMachineState};
    ASSERT_EQ(vgalab_fuzz::RunProgram(run, nullptr, 0), 0);
    // A copy, since the second run overwrites g_seen.
    const Seen first = g_seen;
    ASSERT_EQ(vgalab_fuzz::RunProgram(run, nullptr, 0), 0);
    EXPECT_EQ(first.bios_mode, 0x03);
    EXPECT_EQ(g_seen.bios_mode, 0x03) << "the mode 13h of the first run";
    EXPECT_EQ(g_seen.random, first.random);
}

// Global so that the handle outlives the program's end and the reset function can still reach it.
pc::File g_left_open;

void LeavesItsFileOpen() {
    pc::OpenForReading(g_left_open, "ICE2.BMP", 128);
    // The exit code is the result of the open, so an expected 0 also proves that the input file
    // exists when the input is empty.
    pc::EndProgram(pc::LastFileError());
}

TEST(FuzzHarness, TheResetClosesWhatARunLeftOpen) {
    const vgalab_fuzz::ProgramRun run{.main = LeavesItsFileOpen, .reset = [] {
                                          if (g_left_open.handle >= 0) pc::CloseFile(g_left_open);
                                          // A fresh pc::File has a negative handle, which marks it
                                          // as not open; the check after the loop relies on that.
                                          g_left_open = pc::File{};
                                      }};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vgalab_fuzz::RunProgram(run, nullptr, 0), 0);
    EXPECT_LT(g_left_open.handle, 0);
}

TEST(FuzzHarnessDeathTest, AFileLeftOpenAfterTheResetIsTheTargetsFault) {
    // This style starts the test binary anew for the dying statement instead of only forking,
    // which matters if threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No reset is given, so the file is still open when the run is over. The statement runs in a
    // child process, and g_left_open stays unchanged in this one.
    const vgalab_fuzz::ProgramRun run{.main = LeavesItsFileOpen};
    EXPECT_DEATH(vgalab_fuzz::RunProgram(run, nullptr, 0), "still open after the reset");
}

}  // namespace
