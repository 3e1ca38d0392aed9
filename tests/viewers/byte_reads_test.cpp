// One-byte DOS reads as fileview makes them: each one its own read that
// succeeds or fails by itself, whatever the platform reads ahead, mixed with
// seeks and block reads.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "tests/support/machine.h"
#include "tests/support/run.h"

namespace {

using vgalab_test::TestMachine;

uint8_t ByteAt(size_t i) { return static_cast<uint8_t>(i * 13 + (i >> 9)); }

std::string MakeFile(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = ByteAt(i);
    return vgalab_test::WriteFile(vgalab_test::TempDir(), "bytes.bin", bytes);
}

TEST(ByteReads, EachReadDeliversTheNextByteAndTheEndFailsWith100) {
    TestMachine m;
    pc::File file;
    pc::OpenForReading(file, MakeFile(10000), 1);
    ASSERT_EQ(pc::LastFileError(), 0);
    EXPECT_EQ(pc::FileBytes(file), 10000);
    pc::Seek(file, 54);
    ASSERT_EQ(pc::LastFileError(), 0);
    for (size_t i = 54; i < 10000; ++i) {
        uint8_t byte = 0;
        pc::ReadRecord(file, &byte);
        ASSERT_EQ(pc::LastFileError(), 0) << i;
        ASSERT_EQ(byte, ByteAt(i)) << i;
    }
    uint8_t byte = 0x77;
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(pc::LastFileError(), 100);
    EXPECT_EQ(byte, 0x77);  // nothing delivered
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(pc::LastFileError(), 100);
    pc::CloseFile(file);
    EXPECT_EQ(pc::LastFileError(), 0);
}

TEST(ByteReads, SeeksAndBlockReadsContinueFromTheLastByteDelivered) {
    TestMachine m;
    pc::File file;
    pc::OpenForReading(file, MakeFile(20000), 1);
    uint8_t byte = 0;
    pc::ReadRecord(file, &byte);  // byte 0; more is read ahead
    EXPECT_EQ(byte, ByteAt(0));
    std::vector<uint8_t> block(6000);
    uint32_t got = 0;
    pc::ReadRecords(file, block.data(), 6000, &got);  // bytes 1 to 6000
    EXPECT_EQ(pc::LastFileError(), 0);
    EXPECT_EQ(got, 6000u);
    for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], ByteAt(i + 1)) << i;
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(byte, ByteAt(6001));
    pc::Seek(file, 3);
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(byte, ByteAt(3));
    pc::Seek(file, -1);  // refused: the position stays where it was
    EXPECT_EQ(pc::LastFileError(), 25);
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(byte, ByteAt(4));
    pc::Seek(file, 19999);
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(byte, ByteAt(19999));
    pc::ReadRecords(file, block.data(), 10, &got);  // at the end: a short read is no error
    EXPECT_EQ(pc::LastFileError(), 0);
    EXPECT_EQ(got, 0u);
    pc::CloseFile(file);
}

TEST(ByteReads, ReopeningStartsAfresh) {
    TestMachine m;
    pc::File file;
    const std::string path = MakeFile(100);
    pc::OpenForReading(file, path, 1);
    uint8_t byte = 0;
    pc::ReadRecord(file, &byte);
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(byte, ByteAt(1));
    pc::OpenForReading(file, path, 1);
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(byte, ByteAt(0));
    pc::CloseFile(file);
    pc::ReadRecord(file, &byte);
    EXPECT_EQ(pc::LastFileError(), 103);
}

}  // namespace
