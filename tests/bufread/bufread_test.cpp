// The buffered reader: which bytes it delivers and when it touches the file.
#include "bufread/bufread.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/machine.h"
#include "tests/support/run.h"

namespace {

using vgalab_test::TestMachine;

// Byte i of the test file is a function of i that differs across blocks.
uint8_t ByteAt(uint32_t i) { return static_cast<uint8_t>((i * 7u) ^ (i >> 8)); }

std::string MakeFile(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = ByteAt(static_cast<uint32_t>(i));
    return vgalab_test::WriteFile(vgalab_test::TempDir(), "input.bin", bytes);
}

// BlockCounter is the number of the block that follows the held one, not a tally of reads: it goes
// back to 1 when the seek to 100 returns to the first block.
TEST(Bufread, SeekIntoTheFirstBlockReadsItOnce) {
    TestMachine m;
    ASSERT_TRUE(OpenInput(MakeFile(30000)));
    SeekInput(54);
    EXPECT_EQ(BlockCounter, 1);
    for (uint32_t i = 54; i < 8192; ++i) ASSERT_EQ(ReadByte(), ByteAt(i)) << i;
    EXPECT_EQ(BlockCounter, 1);  // 8138 bytes, no refill
    EXPECT_EQ(ReadByte(), ByteAt(8192));
    EXPECT_EQ(BlockCounter, 2);
    // Byte 8200 lies in the block from 8192 to 16383, which the read just above brought in.
    SeekInput(8200);  // in the held block: no file access
    EXPECT_EQ(BlockCounter, 2);
    EXPECT_EQ(ReadByte(), ByteAt(8200));
    SeekInput(100);  // another block: read again
    EXPECT_EQ(BlockCounter, 1);
    EXPECT_EQ(ReadByte(), ByteAt(100));
    SeekInput(8192);
    EXPECT_EQ(BlockCounter, 2);
    EXPECT_EQ(BufferIndex, 0);
    EXPECT_EQ(ReadByte(), ByteAt(8192));
    CloseInput();
}

TEST(Bufread, FirstReadWithoutSeekStartsAtByteZero) {
    TestMachine m;
    ASSERT_TRUE(OpenInput(MakeFile(20000)));
    for (uint32_t i = 0; i < 20000; ++i) ASSERT_EQ(ReadByte(), ByteAt(i)) << i;
    // 20000 bytes take two full blocks of 8192 and a third of 3616.
    EXPECT_EQ(BlockCounter, 3);
    CloseInput();
}

TEST(Bufread, ShortFileLeavesTheRestOfTheBufferAsItWas) {
    TestMachine m;
    ASSERT_TRUE(OpenInput(MakeFile(100)));
    SeekInput(0);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(ReadByte(), ByteAt(i));
    // The buffer still holds its initial zeros here, as the only block read filled just 100 bytes.
    for (uint32_t i = 100; i < 8192; ++i) ASSERT_EQ(ReadByte(), 0) << i;
    // A refill wholly past the end transfers nothing: the old bytes come again.
    EXPECT_EQ(ReadByte(), ByteAt(0));
    // The counter moves on even when a refill brings no bytes.
    EXPECT_EQ(BlockCounter, 2);
    // 1 << 30 is a multiple of 8192, so the index within the block is 0 and the next read gives
    // the old first byte again.
    SeekInput(1 << 30);  // past the end is accepted
    EXPECT_EQ(ReadByte(), ByteAt(0));
    CloseInput();
}

TEST(Bufread, ReadBlockCrossesABlockBoundary) {
    TestMachine m;
    ASSERT_TRUE(OpenInput(MakeFile(20000)));
    SeekInput(8190);
    uint8_t four[4];
    // Two bytes come from the end of the first block, 8190 and 8191, and two from the start of the
    // next.
    ReadBlock(four, 4);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(four[i], ByteAt(8190 + i));
    EXPECT_EQ(ReadByte(), ByteAt(8194));
    CloseInput();
}

TEST(Bufread, NegativeSeekStaysInsideTheBuffer) {
    TestMachine m;
    ASSERT_TRUE(OpenInput(MakeFile(20000)));
    SeekInput(10);
    SeekInput(-1);
    EXPECT_LT(BufferIndex, kInputBlockBytes);
    // The smallest int, written as a difference because 2147483648 alone does not fit in an int.
    SeekInput(-2147483647 - 1);
    EXPECT_LT(BufferIndex, kInputBlockBytes);
    (void)ReadByte();
    SeekInput(5);  // a later seek still finds the right bytes
    EXPECT_EQ(ReadByte(), ByteAt(5));
    CloseInput();
}

TEST(Bufread, OpenFailures) {
    TestMachine m;
    const std::string dir = vgalab_test::TempDir();
    EXPECT_FALSE(OpenInput(dir + "/missing"));
    EXPECT_EQ(pc::LastFileError(), 0);  // consumed by OpenInput
    struct Case {
        std::string name;
        int code;
    };
    // The exit code tells the failures apart: 2 for a missing file, 3 for a missing folder on the
    // way, 5 for a path that is itself a folder.
    for (const Case& c : {Case{dir + "/missing", 2}, Case{dir + "/none/missing", 3}, Case{dir, 5}}) {
        try {
            OpenInputOrExit(c.name);
            FAIL() << c.name;
        } catch (const pc::ProgramEnd& end) {
            EXPECT_EQ(end.exit_code, c.code) << c.name;
        }
    }
}

TEST(Bufread, TooManyOpenFilesIsError4) {
    TestMachine m;
    const std::string path = MakeFile(10);
    // These 15 take every place there is, so the next open fails; once they are closed the same
    // path opens, which shows that the places are given back.
    std::vector<pc::File> files(15);
    for (auto& f : files) {
        pc::OpenForReading(f, path, 128);
        ASSERT_EQ(pc::LastFileError(), 0);
    }
    EXPECT_FALSE(OpenInput(path));
    for (auto& f : files) pc::CloseFile(f);
    EXPECT_TRUE(OpenInput(path));
    CloseInput();
}

TEST(Bufread, ClosingTwiceIsARunTimeError) {
    TestMachine m;
    ASSERT_TRUE(OpenInput(MakeFile(10)));
    // Outside the try block, so that the code 103 can come from the second close alone.
    CloseInput();
    try {
        CloseInput();
        FAIL();
    } catch (const pc::ProgramEnd& end) {
        EXPECT_EQ(end.exit_code, 103);
    }
}

}  // namespace
