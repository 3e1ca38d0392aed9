// The one run sequence: the machine current while the program runs and until
// the end's own steps are done, the program's end caught, the machine finished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/run_program.h"

namespace {

// Two small main blocks go through pc::RunProgram, one that ends itself with code 3 and one that
// just returns. The test compares the exit code, the console text and the machine that was current
// during the run, in the closing hook and afterwards. A main block is a bare function pointer and
// can capture nothing, so it reports the machine it saw through this global, which the test clears
// before the run.
pc::Machine* g_seen_running = nullptr;

// EndProgram leaves from inside the block: 3 must still reach both RunProgram's result and the
// hook, and the text written before it must still come out.
void EndsWithThree() {
    g_seen_running = &pc::CurrentMachine();
    pc::Write("ended");
    pc::EndProgram(3);
}

void Returns() { g_seen_running = &pc::CurrentMachine(); }

struct RunCase {
    const char* name;
    void (*main_block)();
    int exit_code;
    const char* console;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunProgram : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgram, EndsAsTheProgramDidWithTheMachineFinished) {
    const RunCase& c = GetParam();
    pc::RunSettings settings;
    settings.keys = std::vector<pc::KeyEvent>{};
    pc::AdapterProfile profile;
    ASSERT_TRUE(pc::FindAdapterProfile(settings.adapter, &profile));
    char name[] = "program";
    char* argv[] = {name};
    pc::Machine machine(std::move(settings), profile, 1, argv);
    g_seen_running = nullptr;
    // Neither case ends with -1, so a hook that was not called can't pass for one given 0.
    int finished_with = -1;
    pc::Machine* current_at_the_end = nullptr;
    ::testing::internal::CaptureStdout();
    const int exit_code = pc::RunProgram(machine, {.main_block = c.main_block,
                                                   .after_finish = [&](pc::Machine&, int code) {
                                                       finished_with = code;
                                                       current_at_the_end = pc::g_current_machine;
                                                   }});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console);
    EXPECT_EQ(exit_code, c.exit_code);
    EXPECT_EQ(finished_with, c.exit_code);
    EXPECT_EQ(g_seen_running, &machine);
    EXPECT_EQ(current_at_the_end, &machine);
    // Null once RunProgram has returned, although the machine itself still lives in this scope.
    EXPECT_EQ(pc::g_current_machine, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunProgram,
                         ::testing::Values(RunCase{"end_program", EndsWithThree, 3, "ended"},
                                           RunCase{"return", Returns, 0, ""}),
                         [](const ::testing::TestParamInfo<RunCase>& p) { return std::string(p.param.name); });

}  // namespace
