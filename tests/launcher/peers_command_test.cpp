// bench --peers on the command line: the peer table, and the full sweep on request.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/command_line.h"

namespace launcher {
namespace {

// Parses three bench command lines against a list of one program and checks that peers and sweep
// stay off until each is asked for, so that --peers alone does not start the sweep.
TEST(BenchPeersCommandLine, PeersAndSweepAreAskedForApart) {
    const std::vector<std::string> programs = {"median"};
    const CommandLine plain = ParseCommandLine({"bench"}, programs);
    // The bench fields are compared only while exit_code is empty; otherwise the test stops here
    // and prints the parser's text.
    ASSERT_FALSE(plain.exit_code.has_value()) << plain.text;
    EXPECT_FALSE(plain.bench.peers);
    EXPECT_FALSE(plain.bench.sweep);
    const CommandLine peers = ParseCommandLine({"bench", "--peers"}, programs);
    ASSERT_FALSE(peers.exit_code.has_value()) << peers.text;
    EXPECT_EQ(peers.command, Command::kBench);
    EXPECT_TRUE(peers.bench.peers);
    EXPECT_FALSE(peers.bench.sweep);
    const CommandLine sweep = ParseCommandLine({"bench", "--peers", "--sweep", "--no-build"}, programs);
    ASSERT_FALSE(sweep.exit_code.has_value()) << sweep.text;
    EXPECT_TRUE(sweep.bench.peers);
    EXPECT_TRUE(sweep.bench.sweep);
    // Parsing goes on past the first two flags: --no-build, last on the line, still clears build.
    EXPECT_FALSE(sweep.bench.build);
}

}  // namespace
}  // namespace launcher
