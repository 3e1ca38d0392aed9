// DOS files over the host's: pictures that come through a pipe or a FIFO read
// as files on the disk do, and names are found whatever their case.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "tests/support/machine.h"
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

// DOS names are case-insensitive: a program that opens ICE2.BMP finds the
// file as this host's folder spells it. Each file holds its own name, so the
// test sees which one was opened.
TEST(Dos, ANameFindsItsFileWhateverTheCaseOfItsLastPart) {
    struct Case {
        std::vector<std::string> files;  // "name/" makes a folder, "name>target" a symbolic link
        std::string open;
        std::string opened;  // the file read; empty: none
        int error;
        bool says_why = false;  // a line on standard error
    };
    const Case cases[] = {
        {.files = {"ice2.bmp"}, .open = "ICE2.BMP", .opened = "ice2.bmp", .error = 0},
        {.files = {"Ice2.Bmp"}, .open = "ICE2.BMP", .opened = "Ice2.Bmp", .error = 0},
        {.files = {"ICE2.BMP"}, .open = "ice2.bmp", .opened = "ICE2.BMP", .error = 0},
        {.files = {"ice2.bmp", "ICE2.BMP"}, .open = "ICE2.BMP", .opened = "ICE2.BMP", .error = 0},
        {.files = {"ice2.bmp", "Ice2.bmp"}, .open = "ice2.bmp", .opened = "ice2.bmp", .error = 0},
        // Two spellings and neither the one asked for: no one file.
        {.files = {"ice2.bmp", "Ice2.bmp"}, .open = "ICE2.BMP", .opened = "", .error = 2, .says_why = true},
        {.files = {"ice2.bmpx", "ice2.bm"}, .open = "ICE2.BMP", .opened = "", .error = 2},
        {.files = {"pics/", "pics/ice2.bmp"}, .open = "pics/ICE2.BMP", .opened = "pics/ice2.bmp", .error = 0},
        // The folders on the way are taken as given.
        {.files = {"pics/", "pics/ice2.bmp"}, .open = "PICS/ice2.bmp", .opened = "", .error = 3},
        // Only the ASCII letters fold; other bytes are compared as they are.
        {.files = {"caf\xc3\xa9.bmp"}, .open = "CAF\xc3\xa9.BMP", .opened = "caf\xc3\xa9.bmp", .error = 0},
        {.files = {"caf\xc3\xa9.bmp"}, .open = "CAF\xc3\x89.BMP", .opened = "", .error = 2},
        {.files = {"ice2.bmp/"}, .open = "ICE2.BMP", .opened = "", .error = 5},
        {.files = {"ice2.bmp>pics/real.bmp", "pics/", "pics/real.bmp"}, .open = "ICE2.BMP",
         .opened = "pics/real.bmp", .error = 0},
        // The name as given is there, as a link to nothing: it is the file, and it is not found.
        {.files = {"ICE2.BMP>nowhere", "ice2.bmp"}, .open = "ICE2.BMP", .opened = "", .error = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        const std::string dir = TempDir();
        for (const std::string& file : c.files) {
            const size_t arrow = file.find('>');
            if (file.ends_with('/')) {
                std::filesystem::create_directory(dir + "/" + file);
            } else if (arrow != std::string::npos) {
                std::filesystem::create_symlink(dir + "/" + file.substr(arrow + 1), dir + "/" + file.substr(0, arrow));
            } else {
                WriteFile(dir, file, std::vector<uint8_t>(file.begin(), file.end()));
            }
        }
        TestMachine m;
        pc::File f;
        testing::internal::CaptureStderr();
        pc::OpenForReading(f, dir + "/" + c.open, 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(pc::LastFileError(), c.error);
        EXPECT_EQ(said.empty(), !c.says_why) << said;
        if (c.error != 0) continue;
        char bytes[64] = {};
        uint32_t got = 0;
        pc::ReadRecords(f, bytes, sizeof bytes, &got);
        EXPECT_EQ(std::string(bytes, got), c.opened);
        pc::CloseFile(f);
    }
}

TEST(Dos, AProgramFindsICE2BMPInItsFolderSpelledInLowerCase) {
    RunOptions options;
    options.working_dir = TempDir();
    options.keys = "Esc";
    options.shots = true;
    WriteFile(options.working_dir, "ice2.bmp", ReadFile(Sample("rocket.bmp")));
    const RunResult folded = RunProgram("viewbmp", {"ICE2.BMP"}, options);
    ASSERT_EQ(folded.exit_code, 0) << folded.err;
    const RunResult direct = RunProgram("viewbmp", {Sample("rocket.bmp")}, options);
    ASSERT_EQ(folded.Shots().size(), 1u);
    EXPECT_EQ(LoadShot(folded.Shots()[0]).pixels, LoadShot(direct.Shots()[0]).pixels);
}

}  // namespace
}  // namespace vgalab_test
