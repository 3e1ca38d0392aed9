// Pictures that come through a pipe or a FIFO read as files on the disk do.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {
namespace {

TEST(Dos, APictureThroughAFifoShowsAsFromTheFile) {
    const std::string fifo = TempDir() + "/picture";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<uint8_t> bytes = ReadFile(Sample("rocket.bmp"));
    // The program seeks to the palette and the pixels: a FIFO cannot.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    const RunResult piped = RunProgram("viewbmp", {fifo}, options);
    writer.join();
    const RunResult file = RunProgram("viewbmp", {Sample("rocket.bmp")}, options);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    ASSERT_EQ(piped.Shots().size(), 1u);
    const pc::Picture a = LoadShot(piped.Shots()[0]), b = LoadShot(file.Shots()[0]);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(0, std::memcmp(a.palette, b.palette, sizeof a.palette));
}

}  // namespace
}  // namespace vgalab_test
