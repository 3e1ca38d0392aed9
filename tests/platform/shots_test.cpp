// A run's shot names, made and read in one place: the names the writer gives
// read back as the shots they are, other files as none, and a folder's shots
// come in the order they were taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/outputs/shots.h"
#include "tests/support/run.h"

namespace {

using pc::ShotName;

// Shot names are checked in both directions and then as a folder listing. A case's shot is turned
// into a file name, compared with the literal one, and that same name is parsed back to the kind
// and number it came from. Two further tests feed the parser names it must refuse and put shots in
// a temporary folder to see which ones are listed and in what order.
struct ShotNameCase {
    const char* name;
    ShotName shot;
    const char* file;
};

void PrintTo(const ShotNameCase& c, std::ostream* os) { *os << c.name; }

class ShotNames : public ::testing::TestWithParam<ShotNameCase> {};

TEST_P(ShotNames, TheWritersNameReadsBackAsItsShot) {
    const ShotNameCase& c = GetParam();
    const std::string file = pc::ShotFileName(c.shot, pc::ShotFormats().front());
    EXPECT_EQ(file, c.file);
    const std::optional<ShotName> read = pc::ParseShotFileName(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, c.shot.kind);
    EXPECT_EQ(read->number, c.shot.number);
}

// Three digits are the least width, not a limit: 0 is filled out to 000, while 1000 keeps its
// four. Final and Last set no number here, so the default must survive the round trip.
INSTANTIATE_TEST_SUITE_P(
    Shots, ShotNames,
    ::testing::Values(ShotNameCase{"first", {.kind = ShotName::Kind::Numbered, .number = 0}, "000.png"},
                      ShotNameCase{"three_digits", {.kind = ShotName::Kind::Numbered, .number = 999}, "999.png"},
                      ShotNameCase{"past_999", {.kind = ShotName::Kind::Numbered, .number = 1000}, "1000.png"},
                      ShotNameCase{"final", {.kind = ShotName::Kind::Final}, "final.png"},
                      ShotNameCase{"last", {.kind = ShotName::Kind::Last}, "last.png"}),
    [](const ::testing::TestParamInfo<ShotNameCase>& p) { return std::string(p.param.name); });

// The near misses: too few digits, a letter among them, another extension, a capital, no
// extension, no stem, ten digits, and a suffix after a good name.
TEST(ShotNames, AFileNoRunWritesIsNoShot) {
    for (const char* file : {"00.png", "12a.png", "000.webp", "final.txt", "Final.png", "000", ".png",
                             "1234567890.png", "000.png.tmp"}) {
        EXPECT_FALSE(pc::ParseShotFileName(file).has_value()) << file;
    }
}

// Numbered shots sort by value: as plain text 1000.png would come before 999.png. The files are
// created out of order, and notes.txt must drop out.
TEST(ShotNames, AFoldersShotsComeNumberedInOrderThenFinalThenLast) {
    const std::string dir = vgalab_test::TempDir();
    for (const char* file : {"last.png", "1000.png", "final.png", "999.png", "000.png", "notes.txt"}) {
        std::ofstream(std::filesystem::path(dir) / file) << "x";
    }
    std::vector<std::string> files;
    for (const pc::ShotFile& shot : pc::ShotsIn(dir)) files.push_back(shot.file);
    EXPECT_EQ(files, (std::vector<std::string>{"000.png", "999.png", "1000.png", "final.png", "last.png"}));
}

}  // namespace
