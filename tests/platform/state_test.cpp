// The machine's state record: the mode in words of its kind and geometry
// however it was set, the DAC entries written between two refreshes, and the
// NNN.json each shot writes beside its picture, against the picture's palette.
#include "platform/state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/monitor.h"
#include "platform/devices/retrace.h"
#include "platform/devices/scanout.h"
#include "platform/outputs/png.h"
#include "platform/pc.h"
#include "tests/support/machine.h"
#include "tests/support/run.h"
#include "video/video.h"

namespace {

using vgalab_test::TestMachine;

// The machine's state record is checked at three levels. First a machine inside the test is set up
// through mode calls and port writes and its record read directly; then a record filled by hand is
// compared with its exact JSON text. Last, whole programs are run headless with shots on, and the
// JSON beside a picture is read back with the small text searches below and held against the
// picture, the expected mode and the retrace timing. Those searches take the first match of a key,
// so they lean on the key order that the fixed-text test pins down.
struct ModeCase {
    const char* name;
    uint16_t mode;  // as SetVideoMode takes it
    // A word sent to an index port carries the register's index in its low byte and the value in
    // its high byte: 0xE317 to 0x3D4 puts E3h in CRTC register 17h.
    std::vector<std::pair<uint16_t, uint16_t>> outw;  // then these words to these ports
    pc::ModeKind kind;
    int width, height, bits_per_pixel;
    uint32_t pitch_bytes;
    int scan_lines_per_row;
};

class StateMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StateMode, NamesTheModeAsTheRegistersMakeIt) {
    const ModeCase& c = GetParam();
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(c.mode));
    // These must follow the mode set, which loads the registers they change.
    for (const auto& [port, value] : c.outw) pc::PortOutW(port, value);
    const pc::MachineState state = pc::ReadMachineState(m.machine());
    EXPECT_EQ(state.mode.kind, c.kind) << pc::ModeKindName(state.mode.kind);
    EXPECT_EQ(state.mode.width, c.width);
    EXPECT_EQ(state.mode.height, c.height);
    EXPECT_EQ(state.mode.bits_per_pixel, c.bits_per_pixel);
    EXPECT_EQ(state.mode.pitch_bytes, c.pitch_bytes);
    EXPECT_EQ(state.mode.scan_lines_per_row, c.scan_lines_per_row);
    // Only the numbers from 100h up are VESA modes; the others must leave this at 0 and not repeat
    // the BIOS number.
    EXPECT_EQ(state.mode.vbe_mode, c.mode >= 0x100 ? c.mode : 0);
    EXPECT_EQ(state.mode.bios_mode, m.machine().BiosData(pc::kBiosVideoModeOffset));
}

// The pitch is in bytes as the CPU addresses them: text has 80 cells of 2 bytes, 160; unchained
// has 320 pixels over four planes, 80; the 24-bit mode has 320 pixels of 3 bytes, 960. Height
// follows the scan lines per row: mode 13h shows 200 rows of 2 lines, and 0x4009 alone, which
// clears the doubling, makes that 400 rows of 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, StateMode,
    ::testing::Values(
        ModeCase{"text", 0x03, {}, pc::ModeKind::Text, 80, 25, 0, 160, 16},
        ModeCase{"mode13h", 0x13, {}, pc::ModeKind::Mode13h, 320, 200, 8, 320, 2},
        // Chain-4 off, double words off, byte mode, doubling off: 320 x 400 of four planes.
        ModeCase{"unchained", 0x13, {{0x3C4, 0x0604}, {0x3D4, 0x0014}, {0x3D4, 0xE317}, {0x3D4, 0x4009}},
                 pc::ModeKind::Unchained, 320, 400, 8, 80, 1},
        ModeCase{"double_scan_off", 0x13, {{0x3D4, 0x4009}}, pc::ModeKind::Mode13h, 320, 400, 8, 320, 1},
        ModeCase{"vbe_101h", 0x101, {}, pc::ModeKind::Banked, 640, 480, 8, 640, 1},
        ModeCase{"vbe_10fh", 0x10F, {}, pc::ModeKind::Direct, 320, 200, 24, 960, 1}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.name); });

// With 16K steps, window position 5 starts at 5 * 16384 = 81920 bytes, and dividing by the step
// gives bank 5 again. Counted in whole 64K windows it would come out as 1, so the two sizes must
// be kept apart.
TEST(State, TheBankIsTheWindowInGranularitySteps) {
    TestMachine m("svga-gran16");
    ASSERT_TRUE(SetVideoMode(0x101));
    ASSERT_TRUE(SetVesaWindow(5));
    const pc::ModeState mode = pc::ReadMachineState(m.machine()).mode;
    EXPECT_EQ(mode.granularity_bytes, 16u * 1024);
    EXPECT_EQ(mode.window_base_bytes, 5u * 16 * 1024);
    EXPECT_EQ(mode.bank, 5u);
    EXPECT_EQ(mode.window_bytes, 64u * 1024);
    EXPECT_EQ(mode.adapter, "svga-gran16");
}

TEST(State, TheDacWritesKeptAreThoseBetweenTheLastTwoRefreshes) {
    TestMachine m;
    ASSERT_TRUE(SetVideoMode(0x13));
    // Sets the entry to write first; the DAC moves on to the next one by itself after three bytes,
    // red, green and blue.
    pc::PortOut(0x3C8, 7);
    for (int i = 0; i < 7; ++i) pc::PortOut(0x3C9, 9);  // 7 and 8 whole, 9 with its red alone
    EXPECT_TRUE(pc::ReadMachineState(m.machine()).dac_written.none()) << "none until the refresh";
    // Closes the interval: what was written since the refresh before becomes the set that the
    // record shows, and a new, empty set begins.
    m.adapter().MarkRefresh();
    const pc::MachineState state = pc::ReadMachineState(m.machine());
    // Seven bytes are two whole entries and one byte over, so 9 doesn't count. Nor does anything
    // from the mode set before them.
    EXPECT_EQ(state.dac_written.count(), 2u);
    EXPECT_TRUE(state.dac_written[7] && state.dac_written[8]);
    EXPECT_NE(pc::MachineStateJson(state).find("\"written\":[7,8]"), std::string::npos);
    m.adapter().MarkRefresh();
    EXPECT_TRUE(pc::ReadMachineState(m.machine()).dac_written.none()) << "nothing written since";
}

// Every field set apart from its neighbours and from its default, so a key
// moved, renamed or written in another form shows; the text is the record's
// JSON as the inspector and NNN.json readers know it.
TEST(State, TheJsonOfAFixedRecordIsTheKnownText) {
    pc::MachineState state;
    state.mode = {.bios_mode = 0x13,
                  .vbe_mode = 0x101,
                  .kind = pc::ModeKind::Unchained,
                  .width = 320,
                  .height = 240,
                  .bits_per_pixel = 8,
                  .pitch_bytes = 80,
                  .window_bytes = 65536,
                  .granularity_bytes = 4096,
                  .window_base_bytes = 12288,
                  .bank = 3,
                  .display_start = 19200,
                  .scan_lines_per_row = 2,
                  .adapter = "svga-gran4"};
    // The values differ from one another, so two registers swapped in the JSON would show. 255
    // checks that a full byte comes out as an unsigned number.
    state.registers = {.seq_map_mask = 1,
                       .seq_memory_mode = 2,
                       .gc_read_map = 3,
                       .gc_mode = 4,
                       .gc_miscellaneous = 5,
                       .gc_bit_mask = 6,
                       .crtc_offset = 7,
                       .crtc_max_scan_line = 8,
                       .crtc_start_address = 0xABCD,
                       .crtc_underline = 10,
                       .crtc_mode_control = 11,
                       .attr_mode_control = 255};
    // Only the two ends of the table are filled, with three different components each, which shows
    // both the entry order and the red, green, blue order.
    state.dac[0] = {1, 2, 3};
    state.dac[255] = {63, 62, 61};
    state.dac_mask = 0x7F;
    state.dac_written.set(0).set(9).set(255);
    // 2^32 + 1: cut to 32 bits it would print as 1.
    state.refresh_count = 4294967297;
    // The largest 64-bit value: taken as signed it would print as -1.
    state.time_us = 18446744073709551615u;
    std::string entries = "[[1,2,3]";
    // Entries 1 to 254 were left at their default and must still be written out, so that a reader
    // can index the list by entry number.
    for (int i = 1; i < 255; ++i) entries += ",[0,0,0]";
    entries += ",[63,62,61]]";
    // Numbers are decimal whatever they were set as, 0xABCD giving 43981, while the kind is a
    // word. The written set is a list of entry numbers, not a bit mask, and the text ends in a
    // newline.
    EXPECT_EQ(pc::MachineStateJson(state),
              "{\"mode\":{\"bios_mode\":19,\"vbe_mode\":257,\"kind\":\"unchained\",\"width\":320,\"height\":240,"
              "\"bits_per_pixel\":8,\"pitch_bytes\":80,\"window_bytes\":65536,\"granularity_bytes\":4096,"
              "\"window_base_bytes\":12288,\"bank\":3,\"display_start\":19200,\"scan_lines_per_row\":2,"
              "\"adapter\":\"svga-gran4\"},"
              "\"registers\":{\"seq_map_mask\":1,\"seq_memory_mode\":2,\"gc_read_map\":3,\"gc_mode\":4,"
              "\"gc_miscellaneous\":5,\"gc_bit_mask\":6,\"crtc_offset\":7,\"crtc_max_scan_line\":8,"
              "\"crtc_start_address\":43981,\"crtc_underline\":10,\"crtc_mode_control\":11,\"attr_mode_control\":255},"
              "\"dac\":{\"mask\":127,\"entries\":" +
                  entries +
                  ",\"written\":[0,9,255]},"
                  "\"refresh_count\":4294967297,\"time_us\":18446744073709551615}\n");
}

// What NNN.json says, read back by the few fields the test needs.
std::string JsonText(const std::string& json, const std::string& key) {
    // The opening quote of the value is part of what is searched for, so a number under the same
    // key doesn't match. A missing key gives an empty string.
    const std::string start = "\"" + key + "\":\"";
    const size_t at = json.find(start);
    if (at == std::string::npos) return "";
    // From just past that quote up to the next one: "kind":"banked" gives banked.
    return json.substr(at + start.size(), json.find('"', at + start.size()) - at - start.size());
}

// The 3 steps over the key's two quotes and the colon, and stol stops at the comma or brace after
// the digits. A missing key gives -1, which stays distinct from the 0 that several cases expect.
long JsonNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stol(json.substr(at + key.size() + 3));
}

// Reads the triples in order until the text no longer fits, which is at the list's closing
// bracket. If the list is missing the result is empty, and the caller's check for 256 entries
// fails.
std::vector<pc::VgaDac::Entry> JsonDac(const std::string& json) {
    std::vector<pc::VgaDac::Entry> entries;
    size_t at = json.find("\"entries\":[");
    if (at == std::string::npos) return entries;
    // The length of the text just found, which leaves the position on the first triple's bracket.
    at += 11;
    unsigned r = 0, g = 0, b = 0;
    int used = 0;
    // The first pattern needs a comma in front, so the opening triple falls through to the second.
    // %n stores how many characters were taken and isn't counted in the result, hence 3; [1,2,3]
    // moves the position on by 7.
    while (std::sscanf(json.c_str() + at, "%*[,][%u,%u,%u]%n", &r, &g, &b, &used) == 3 ||
           std::sscanf(json.c_str() + at, "[%u,%u,%u]%n", &r, &g, &b, &used) == 3) {
        entries.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        at += static_cast<size_t>(used);
    }
    return entries;
}

// PROGRAM with ARGS headless on KEYS, a shot at each key read (seeded, for the noisy ones).
vgalab_test::RunResult RunWithShots(const std::string& program, const std::vector<std::string>& args,
                                    const char* keys) {
    vgalab_test::RunOptions options;
    options.keys = keys;
    options.shots = true;
    options.seed = 3;
    return vgalab_test::RunProgram(program, args, options);
}

struct ShotStateCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* keys;
    const char* kind;  // at the first key read
    long vbe_mode;
};

class ShotState : public ::testing::TestWithParam<ShotStateCase> {};

// For a shot with a palette, the DAC in the JSON must be the one the picture was drawn with; for
// the others only the size and the number of entries can be compared.
TEST_P(ShotState, EachShotHasItsStateBesideItWithThePicturesPalette) {
    const ShotStateCase& c = GetParam();
    const vgalab_test::RunResult run = RunWithShots(c.program, c.args, c.keys);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> shots = run.Shots();
    // Added by hand where the run left one, so that its state is checked like the rest.
    if (std::filesystem::exists(run.shots_dir + "/last.png")) shots.push_back(run.shots_dir + "/last.png");
    // Without a shot the loop below would check nothing and still pass.
    ASSERT_FALSE(shots.empty());
    for (const std::string& shot : shots) {
        SCOPED_TRACE(shot);
        // Swaps the four characters of .png for .json: 000.png goes with 000.json.
        const std::string json = vgalab_test::ReadText(shot.substr(0, shot.size() - 4) + ".json");
        ASSERT_FALSE(json.empty());
        pc::Picture picture;
        std::string error;
        ASSERT_TRUE(pc::ReadPng(shot, &picture, &error)) << error;
        EXPECT_EQ(JsonNumber(json, "width"), picture.width);
        EXPECT_EQ(JsonNumber(json, "height"), picture.height);
        const std::vector<pc::VgaDac::Entry> dac = JsonDac(json);
        ASSERT_EQ(dac.size(), 256u);
        if (!picture.indexed) continue;
        for (size_t i = 0; i < dac.size(); ++i) {
            // The DAC holds 6 bits a component and the PNG palette 8, so the record's value is
            // widened before the comparison.
            for (int k = 0; k < 3; ++k) ASSERT_EQ(pc::Dac6To8(dac[i][k]), picture.palette[i][k]) << "entry " << i;
        }
    }
    const std::string first = vgalab_test::ReadText(run.shots_dir + "/000.json");
    EXPECT_EQ(JsonText(first, "kind"), c.kind);
    EXPECT_EQ(JsonNumber(first, "vbe_mode"), c.vbe_mode);
}

// A different kind in each case. A VESA number is expected only for svgapix and tcgrad; the other
// three must report 0.
INSTANTIATE_TEST_SUITE_P(
    Programs, ShotState,
    ::testing::Values(
        ShotStateCase{"svgapix", "svgapix", {}, "Esc", "banked", 0x101},
        ShotStateCase{"palgreen", "palgreen", {}, "x Esc", "mode13h", 0},
        ShotStateCase{"modexbar", "modexbar", {}, "Esc", "unchained", 0},
        ShotStateCase{"tcgrad", "tcgrad", {}, "Esc", "direct", 0x10F},
        ShotStateCase{"bankpix", "bankpix", {}, "Esc", "chipset", 0}),
    [](const ::testing::TestParamInfo<ShotStateCase>& param) { return std::string(param.param.name); });

// palgreen loads every entry between its two key reads: the second shot's state says so.
TEST(ShotState, TheDacWritesBetweenTwoShotsAreNamed) {
    const vgalab_test::RunResult run = RunWithShots("palgreen", {}, "x Esc");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string second = vgalab_test::ReadText(run.shots_dir + "/001.json");
    // The list is spelled out in full from 0 to 255, and the bracket added in the search makes
    // sure that it ends there.
    std::string all = "\"written\":[0";
    for (int i = 1; i < 256; ++i) all += "," + std::to_string(i);
    EXPECT_NE(second.find(all + "]"), std::string::npos) << second.substr(second.find("\"written\""), 60);
}

// The record's clock is the program's: headless, a microsecond a status poll,
// and the refreshes are the retraces begun by it, shots or none.
struct ShotClockCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* keys;
    const char* shot;
    double refresh_hz;
    uint64_t refreshes;  // the retraces the program waited for
};

class ShotClock : public ::testing::TestWithParam<ShotClockCase> {};

// The count is checked twice: as the record gives it, and as worked out afresh from the record's
// time by RetraceTiming. A shot that moved the clock or counted as a refresh would upset one or
// the other.
TEST_P(ShotClock, TheRefreshesAreTheRetracesTheProgramsClockBegan) {
    const ShotClockCase& c = GetParam();
    const vgalab_test::RunResult run = RunWithShots(c.program, c.args, c.keys);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string json = vgalab_test::ReadText(run.shots_dir + "/" + c.shot);
    ASSERT_FALSE(json.empty()) << c.shot;
    EXPECT_EQ(JsonNumber(json, "refresh_count"), static_cast<long>(c.refreshes));
    // Each wait ends as a retrace starts: the last one's start is the time.
    const pc::RetraceTiming timing(c.refresh_hz);
    const long time_us = JsonNumber(json, "time_us");
    EXPECT_EQ(timing.RetracesBy(static_cast<uint64_t>(time_us)), c.refreshes);
    if (c.refreshes) {
        // A retrace is the last part of its frame, so the hundredth starts at 100 frames less one
        // retrace's length.
        EXPECT_EQ(time_us, static_cast<long>(c.refreshes * timing.frame_us() - pc::RetraceTiming::kRetraceUs));
    } else {
        // With no retrace waited for, the formula above would go below zero; the clock has simply
        // not moved.
        EXPECT_EQ(time_us, 0);
    }
}

// Both fadeout cases make the same run and read different shots of it: 000.json from before the
// fade, at 0 refreshes, and last.json from after it, at 100.
INSTANTIATE_TEST_SUITE_P(
    Programs, ShotClock,
    ::testing::Values(
        // 100 reloads, each at the start of a retrace: the picture before text mode comes after the hundredth.
        ShotClockCase{"fadeout", "fadeout", {vgalab_test::Sample("rocket.bmp")}, "x", "last.json",
                      pc::k449LineRefreshHz, 100},
        ShotClockCase{"fadeout_before_the_fade", "fadeout", {vgalab_test::Sample("rocket.bmp")}, "x", "000.json",
                      pc::k449LineRefreshHz, 0},
        // Never polls the status port: its clock stands at 0 however many shots.
        ShotClockCase{"palgreen", "palgreen", {}, "x Esc", "001.json", pc::k449LineRefreshHz, 0}),
    [](const ::testing::TestParamInfo<ShotClockCase>& param) { return std::string(param.param.name); });

}  // namespace
