// The palette tools through their executables: the DAC reloads a user sees
// after each key, checked against values worked out here with exact integer
// or long double arithmetic, and the pictures the shots hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/oracles.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

using Colour = std::array<uint8_t, 3>;  // red, green, blue
using Dac = std::vector<Colour>;        // 256 entries of 0 to 63

// The outcome of one tool run. Entry 0 of loads is the picture's own palette, so in the tools that
// reload once per key, loads[k] is the DAC after the k-th key read, counted from 1.
struct ToolRun {
    RunResult result;
    std::vector<Dac> loads;  // every reload of the whole DAC, the frame's first
};

// Writes the image as a BMP, runs the tool on it with the trace on and rebuilds each palette
// reload from the traced port writes. The exit code is left to the caller, but any error output
// fails the test here.
ToolRun RunTool(const std::string& name, const FixedLayout& image, const std::string& keys, bool shots = false) {
    const std::string path = WriteFile(TempDir(), name + ".bmp", image.Bytes());
    RunOptions options;
    options.keys = keys;
    options.trace = true;
    options.shots = shots;
    ToolRun run;
    run.result = RunProgram(name, {path}, options);
    EXPECT_EQ(run.result.err, "");
    size_t index_writes = 0;
    for (const std::string& line : run.result.trace) {
        // A write to port 3C8 sets the DAC index. It must be 00 each time, since a reload starting
        // at another entry would not be a load of the whole palette from the beginning.
        if (line.rfind("out 3C8 ", 0) == 0) {
            EXPECT_EQ(line, "out 3C8 00");
            ++index_writes;
        }
    }
    for (const auto& load : DacFromTrace(run.result.trace).loads) {
        EXPECT_EQ(load.size(), 256u) << "a reload that is not the whole DAC";
        // The entries start as black, so an index that a reload does not name would read as 0 in
        // the comparisons.
        Dac dac(256);
        for (const auto& [index, colour] : load) dac[static_cast<size_t>(index)] = colour;
        run.loads.push_back(dac);
    }
    // One index write per reload: an extra write without its data, or two reloads run together,
    // makes the counts differ.
    EXPECT_EQ(run.loads.size(), index_writes);
    return run;
}

// The codes a key script delivers to successive key reads.
std::vector<uint8_t> KeyCodes(const std::string& script) {
    // Tokens are separated by white space, and a token may carry a repeat count: "x*20" is split
    // at the star into the key x and the count 20. A token without a star counts once.
    std::istringstream in(script);
    std::vector<uint8_t> codes;
    for (std::string token; in >> token;) {
        int count = 1;
        if (const size_t star = token.find('*'); star != std::string::npos) {
            count = std::stoi(token.substr(star + 1));
            token.resize(star);
        }
        std::vector<uint8_t> one;
        if (token == "Esc") {
            one = {27};
        } else if (token == "Space") {
            one = {32};
        } else if (token == "F1") {
            // An extended key arrives as a 0 followed by its scan code, in two reads.
            one = {0, 59};
        } else if (token == "Alt+N") {
            // The second code, 49, is also the character code of '1', so a tool that looks at one
            // read at a time takes Alt+N for a press of 1. In the same way the 50 of Alt+M is '2'.
            one = {0, 49};
        } else if (token == "Alt+M") {
            one = {0, 50};
        } else if (token.size() == 1) {
            one = {static_cast<uint8_t>(token[0])};
        } else {
            // The test is marked as failed but goes on, with no codes added for this token.
            ADD_FAILURE() << "no codes known for " << token;
        }
        for (int i = 0; i < count; ++i) codes.insert(codes.end(), one.begin(), one.end());
    }
    return codes;
}

// The DAC expected when a tool loads the image's palette as it is: 8-bit components cut to 6 bits
// by dropping the remainder, so 255 gives 63 and 3 gives 0.
Dac DacOf(const FixedLayout& image) {
    Dac dac(256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) dac[i][c] = static_cast<uint8_t>(image.palette[i][c] / 4);
    return dac;
}

// The PNG palette of a shot is the DAC widened to 8 bits.
Dac DacOfShot(const pc::Picture& shot) {
    Dac dac(256);
    // Shifting out the low two bits gives back the 6-bit value, whatever the widening put into
    // those bits.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) dac[i][c] = static_cast<uint8_t>(shot.palette[i][c] >> 2);
    return dac;
}

using vgalab_test::ExactLuminance;

void SetEntry(FixedLayout& image, int index, const Colour& colour) {
    for (int c = 0; c < 3; ++c) image.palette[index][c] = colour[c];
}

// Equal components make the entry number, the grey value and the luminance the same, so tests can
// state expected results in terms of the index.
FixedLayout GreyPalette() {
    FixedLayout image;
    for (int i = 0; i < 256; ++i) image.palette[i][0] = image.palette[i][1] = image.palette[i][2] = static_cast<uint8_t>(i);
    return image;
}

// ---- grayscal ----------------------------------------------------------------

TEST(Grayscal, FirstKeyLoadsTheGreyOfEachEntrysLuminance) {
    FixedLayout image;
    for (int i = 0; i < 256; ++i) {
        image.palette[i][0] = static_cast<uint8_t>(i);
        // The products wrap at 256. As 37 and 101 are odd, green and blue each still run through
        // all 256 values, in an order unlike that of red.
        image.palette[i][1] = static_cast<uint8_t>(i * 37);
        image.palette[i][2] = static_cast<uint8_t>(i * 101);
    }
    image.palette[1][0] = 255;  // pure red: luminance 76
    image.palette[1][1] = 0;
    image.palette[1][2] = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.At(x, y) = static_cast<uint8_t>(x + y);
    // Two key reads give two loads: the frame's own and the grey one after x. Esc ends the program
    // without a further reload.
    const ToolRun run = RunTool("grayscal", image, "x Esc", true);
    ASSERT_EQ(run.result.exit_code, 0);
    ASSERT_EQ(run.loads.size(), 2u);
    EXPECT_EQ(run.loads[0], DacOf(image));
    // Luminance 76 divided by 4 is 19, in all three components.
    EXPECT_EQ(run.loads[1][1], (Colour{19, 19, 19}));
    int checked = 0;
    for (int i = 0; i < 256; ++i) {
        const int grey = ExactLuminance(image.palette[i]);
        // A negative result means the oracle does not decide this colour, so the entry is left out
        // instead of being held to one rounding.
        if (grey < 0) continue;
        const auto g = static_cast<uint8_t>(grey / 4);
        EXPECT_EQ(run.loads[1][i], (Colour{g, g, g})) << "entry " << i;
        ++checked;
    }
    // Keeps the loop above from passing on skipped entries alone: more than 240 of the 256 must
    // really have been compared.
    EXPECT_GT(checked, 240);
    // Own colours until the first key, grey until the second; the pixels never change.
    const std::vector<std::string> shots = run.result.Shots();
    ASSERT_EQ(shots.size(), 2u);
    const pc::Picture before = LoadShot(shots[0]), after = LoadShot(shots[1]);
    EXPECT_EQ(DacOfShot(before), DacOf(image));
    EXPECT_EQ(DacOfShot(after), run.loads[1]);
    EXPECT_EQ(before.pixels, image.pixels);
    EXPECT_EQ(after.pixels, image.pixels);
}

// ---- thresh ------------------------------------------------------------------

struct ThreshCase {
    // Becomes part of the test's name through the generator below, so it may hold only letters,
    // digits and underscores.
    const char* what;
    std::vector<uint8_t> used;  // palette indices of the pixels; empty: all 256
    const char* keys;
};

void PrintTo(const ThreshCase& c, std::ostream* os) { *os << c.what; }

class Thresh : public ::testing::TestWithParam<ThreshCase> {};

// Grey palette, so entry i has luminance i; T is followed in halves, exactly.
TEST_P(Thresh, EveryKeyReloadsTheDacForTheThresholdItLeaves) {
    const ThreshCase& c = GetParam();
    FixedLayout image = GreyPalette();
    // The factor 7 is odd, so p * 7 cut to a byte reaches all 256 indices; otherwise the pixels
    // take the listed indices in turn.
    for (size_t p = 0; p < image.pixels.size(); ++p)
        image.pixels[p] = c.used.empty() ? static_cast<uint8_t>(p * 7) : c.used[p % c.used.size()];
    // Lowest and highest luminance among the pixels, not among the palette entries; key 3 sets the
    // threshold to the middle of these two.
    int low = 255, high = 0;
    for (const uint8_t p : image.pixels) {
        low = std::min<int>(low, p);
        high = std::max<int>(high, p);
    }
    const ToolRun run = RunTool("thresh", image, c.keys);
    ASSERT_EQ(run.result.exit_code, 0);
    const std::vector<uint8_t> codes = KeyCodes(c.keys);
    // Esc counts as well: the palette is reloaded for it before the program ends, hence one load
    // per code plus the frame's.
    ASSERT_EQ(run.loads.size(), codes.size() + 1) << "one reload per key read";
    EXPECT_EQ(run.loads[0], DacOf(image));
    // Twice the threshold, so that a midpoint ending in a half stays an integer. The start of 256
    // stands for T = 128, and a step of 2 for a change of 1.
    int twice_t = 256;
    for (size_t k = 0; k < codes.size(); ++k) {
        // The limit is tested before the step, so a threshold with a half can pass it once. From 0
        // and 1 the midpoint is 0.5, held as 1: one press gives -1, or T = -0.5, and the next
        // changes nothing. At the top, 509 becomes 511, or 255.5, and stays there.
        if (codes[k] == '1' && twice_t > 0) twice_t -= 2;
        if (codes[k] == '2' && twice_t < 510) twice_t += 2;
        if (codes[k] == '3') twice_t = low + high;
        for (int i = 0; i < 256; ++i) {
            // An entry equal to the threshold turns white. With T = 105.5, held as 211, entry 105
            // gives 210 and is black, while entry 106 gives 212 and is white.
            const uint8_t v = 2 * i >= twice_t ? 63 : 0;
            ASSERT_EQ(run.loads[k + 1][i], (Colour{v, v, v})) << "key " << k << ", T " << twice_t / 2.0 << ", entry " << i;
        }
    }
}

// The counts of the first two cases go one press past the limit: 128 presses lead from 128 to 0
// and 127 lead to 255, so the last one must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, Thresh,
    ::testing::Values(ThreshCase{"down_from_128_to_0_and_no_further", {}, "1*129 Esc"},
                      ThreshCase{"up_to_255_and_no_further", {}, "2*128 Esc"},
                      ThreshCase{"esc_first_paints_T_128", {}, "Esc"},
                      ThreshCase{"midpoint_of_40_and_90_is_65_unused_entries_follow", {40, 90}, "3 Esc"},
                      ThreshCase{"midpoint_105_5_keeps_its_half", {10, 201}, "3 1 2 2 Esc"},
                      ThreshCase{"half_steps_stop_at_minus_0_5", {0, 1}, "3 1 1 2 Esc"},
                      ThreshCase{"half_steps_stop_at_255_5", {254, 255}, "3 2 2 1 Esc"},
                      ThreshCase{"extended_keys_are_two_keys_alt_n_acts_as_1", {}, "Alt+N Alt+N Alt+M F1 x Esc"},
                      ThreshCase{"other_keys_change_nothing", {}, "x 0 4 Space 1 Esc"}),
    [](const ::testing::TestParamInfo<ThreshCase>& case_info) { return std::string(case_info.param.what); });

TEST(Thresh, ShowsItsOwnColoursUntilTheFirstKeyAndNeverRedraws) {
    FixedLayout image = GreyPalette();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.At(x, y) = static_cast<uint8_t>(x ^ y);
    const ToolRun run = RunTool("thresh", image, "3 Esc", true);
    ASSERT_EQ(run.result.exit_code, 0);
    const std::vector<std::string> shots = run.result.Shots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(DacOfShot(LoadShot(shots[0])), DacOf(image));
    const pc::Picture after = LoadShot(shots[1]);
    EXPECT_EQ(DacOfShot(after), run.loads[1]);
    EXPECT_EQ(after.pixels, image.pixels);
    EXPECT_EQ(run.result.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

// ---- palstrch ------------------------------------------------------------------

// The stretch worked out exactly: r = (c - M - 1/2) * 255 / (high - low) + 128 with
// M = (low + high) / 2, to the nearest integer (halves away from zero), kept in 0..255.
int ExactStretch(int c, int low, int high) {
    // Both sides are multiplied by den, which removes the fractions. For c = 125 in 50 to 200, num
    // is -255 + 38400 = 38145 and den is 300, so r is 127.15.
    const long num = (2L * c - low - high - 1) * 255 + 256L * (high - low);  // r * den
    const long den = 2L * (high - low);
    // On an exact half the result would hang on the rounding rule, so a test value that hits one
    // is reported as a bad choice.
    EXPECT_NE((2 * std::labs(num)) % (2 * den), den) << "an exact half for " << c;
    // Integer division cuts towards zero, so a negative num is made positive, rounded and negated
    // again. For c = 100 in 100 to 110, num is -245 and den is 20: -(510 / 40) gives -12, which
    // the clamp turns into 0.
    const long v = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
    return static_cast<int>(std::clamp(v, 0L, 255L));
}

struct StretchCase {
    const char* what;
    std::vector<Colour> used;  // at palette indices 10, 11, ...
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.what; }

class Palstrch : public ::testing::TestWithParam<StretchCase> {};

// One range is pooled from the red, green and blue of the used entries together, and entries that
// no pixel uses must come through as they were read.
TEST_P(Palstrch, StretchesTheUsedEntriesOverThePooledRange) {
    const StretchCase& c = GetParam();
    FixedLayout image;
    // Unused entries span 0 to 255, far outside every used range.
    for (int i = 0; i < 256; ++i) {
        image.palette[i][0] = static_cast<uint8_t>(i);
        image.palette[i][1] = static_cast<uint8_t>(255 - i);
        image.palette[i][2] = static_cast<uint8_t>(i * 7);
    }
    int low = 255, high = 0;
    for (size_t u = 0; u < c.used.size(); ++u) {
        for (int k = 0; k < 3; ++k) {
            image.palette[10 + u][k] = c.used[u][k];
            low = std::min<int>(low, c.used[u][k]);
            high = std::max<int>(high, c.used[u][k]);
        }
    }
    // Cycles through the used entries only, so the pixels decide which entries count for the
    // range.
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = static_cast<uint8_t>(10 + p % c.used.size());
    const ToolRun run = RunTool("palstrch", image, "x Esc");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    ASSERT_EQ(run.loads.size(), 2u);
    EXPECT_EQ(run.loads[0], DacOf(image));
    Dac expected = DacOf(image);
    // With a single value the range is 0 and ExactStretch would divide by it; the expected palette
    // is then the image's own.
    if (high > low) {
        for (size_t u = 0; u < c.used.size(); ++u)
            for (int k = 0; k < 3; ++k) expected[10 + u][k] = static_cast<uint8_t>(ExactStretch(c.used[u][k], low, high) / 4);
    }
    EXPECT_EQ(run.loads[1], expected);
}

// In the full range the formula is c - 128 + 128, so the second case must return its input
// exactly; the third sends its lowest value below 0 and needs the clamp.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Palstrch,
    ::testing::Values(StretchCase{"range_50_to_200", {{50, 125, 200}, {60, 70, 80}, {199, 51, 100}, {120, 130, 140}}},
                      StretchCase{"full_range_unchanged", {{0, 128, 255}, {30, 60, 90}}},
                      StretchCase{"narrow_range_lowest_gives_0", {{100, 105, 110}, {101, 109, 103}}},
                      StretchCase{"one_value_unchanged", {{77, 77, 77}}}),
    [](const ::testing::TestParamInfo<StretchCase>& case_info) { return std::string(case_info.param.what); });

TEST(Palstrch, WorkedFigures) {
    // 50 -> -0.35, 125 -> 127.15, 200 -> 254.65; and in a range of 10 the lowest
    // component maps to -12.25, which must reach the DAC as 0, not as a wrapped 61.
    EXPECT_EQ(ExactStretch(50, 50, 200) / 4, 0);
    EXPECT_EQ(ExactStretch(125, 50, 200) / 4, 31);
    EXPECT_EQ(ExactStretch(200, 50, 200) / 4, 63);
    FixedLayout image;
    SetEntry(image, 3, {50, 125, 200});
    SetEntry(image, 4, {100, 100, 100});
    SetEntry(image, 5, {110, 105, 110});
    SetEntry(image, 6, {0, 255, 9});  // unused: as read
    // Entry 5 is not used in this run, so the pooled range is 50 to 200, from entry 3 alone, with
    // entry 4 inside it.
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = p < 32000 ? 3 : 4;
    ToolRun run = RunTool("palstrch", image, "x Esc");
    ASSERT_EQ(run.loads.size(), 2u);
    EXPECT_EQ(run.loads[1][3], (Colour{0, 31, 63}));
    EXPECT_EQ(run.loads[1][6], (Colour{0, 63, 2}));
    // The same palette with other pixels: entry 3 drops out and the range shrinks to 100 to 110.
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = p < 32000 ? 4 : 5;
    run = RunTool("palstrch", image, "x Esc");
    ASSERT_EQ(run.loads.size(), 2u);
    EXPECT_EQ(run.loads[1][4], (Colour{0, 0, 0}));
    EXPECT_EQ(run.loads[1][5], (Colour{60, 28, 60}));  // 242.75 and 115.25
}

// ---- palcount ------------------------------------------------------------------

TEST(Palcount, ShowsThePictureInItsOwnColoursUntilOneKey) {
    FixedLayout image;
    for (int i = 0; i < 256; ++i) SetEntry(image, i, {static_cast<uint8_t>(i), 40, static_cast<uint8_t>(255 - i)});
    // The upper half is one flat colour and the lower half runs through the indices, so the
    // picture has both large and small counts.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.At(x, y) = static_cast<uint8_t>(y < 100 ? 7 : x);
    const ToolRun run = RunTool("palcount", image, "F1", true);  // the 0 of F1 ends it
    ASSERT_EQ(run.result.exit_code, 0);
    // Just the frame's own load: this tool leaves the palette alone.
    ASSERT_EQ(run.loads.size(), 1u);
    EXPECT_EQ(run.loads[0], DacOf(image));
    ASSERT_EQ(run.result.Shots().size(), 1u);
    EXPECT_EQ(LoadShot(run.result.Shots()[0]).pixels, image.pixels);
    EXPECT_EQ(run.result.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

// ---- brightco ------------------------------------------------------------------

// The real nearest to 0.01 with 40 significant bits.
const long double kStep = std::ldexp(std::nearbyint(std::ldexp(0.01L, 46)), -46);

struct BrightCase {
    const char* what;
    const char* keys;
};

void PrintTo(const BrightCase& c, std::ostream* os) { *os << c.what; }

class Brightco : public ::testing::TestWithParam<BrightCase> {};

// Red rises, green falls and blue steps by 7, which is odd, so each component takes all 256 values
// and a mix-up of the three shows.
FixedLayout AllComponents() {
    FixedLayout image;
    for (int i = 0; i < 256; ++i) SetEntry(image, i, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = static_cast<uint8_t>(p);
    return image;
}

// Follows B and C in long double and checks every reload; components whose mapped
// value lies within reach of a half are skipped when the two sides differ on the DAC.
void ExpectBrightness(const ToolRun& run, const FixedLayout& image, const std::string& keys) {
    const std::vector<uint8_t> codes = KeyCodes(keys);
    ASSERT_EQ(run.loads.size(), codes.size() + 1);
    EXPECT_EQ(run.loads[0], DacOf(image));
    // Both factors start at 1, where the mapping returns each component unchanged.
    long double b = 1, c = 1;
    int skipped = 0;
    for (size_t k = 0; k < codes.size(); ++k) {
        switch (codes[k]) {
            // The factor is tested before the subtraction, so it can end up to one step below 0;
            // further presses then leave it there. Keys 2 and 4 have no upper limit.
            case '1': if (b > 0) b -= kStep; break;
            case '2': b += kStep; break;
            case '3': if (c > 0) c -= kStep; break;
            case '4': c += kStep; break;
            case '5': b = 1; break;
            case '6': c = 1; break;
            default: break;
        }
        for (int i = 0; i < 256; ++i) {
            for (int n = 0; n < 3; ++n) {
                // Contrast stretches around 128 and brightness then scales the result, so the
                // order counts: 200 with C = 2 and B = 1 gives 272, and 128 does not react to C at
                // all.
                const long double x = ((image.palette[i][n] - 128) * c + 128) * b;
                // Clamps before dividing, so a value out of range becomes 0 or 63.
                const auto dac = [](long double v) { return static_cast<int>(std::clamp(v, 0.0L, 255.0L)) / 4; };
                const long double lower = std::floor(x);
                // Near 3.5 the neighbours 3 and 4 give 0 and 1 on the DAC, so the component is
                // skipped; near 4.5 both give 1 and it is still checked.
                if (std::fabs(x - lower - 0.5L) < 1e-4L && dac(lower) != dac(lower + 1)) {
                    ++skipped;
                    continue;
                }
                const long double v = std::floor(x + 0.5L);
                ASSERT_EQ(run.loads[k + 1][i][n], dac(v)) << "key " << k << " entry " << i << " component " << n << " x " << static_cast<double>(x);
            }
        }
    }
    // There are 768 components per key, and fewer than a tenth of them may be skipped, or the
    // comparison would prove too little.
    EXPECT_LT(skipped, static_cast<int>(codes.size()) * 768 / 10);
}

TEST_P(Brightco, EveryKeyReloadsTheMappedPalette) {
    const FixedLayout image = AllComponents();
    const ToolRun run = RunTool("brightco", image, GetParam().keys);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    ExpectBrightness(run, image, GetParam().keys);
}

// The third case presses 1 and 3 more often than the 100 steps from 1 to 0, then goes up again, so
// a factor that kept falling past the limit would give other palettes.
INSTANTIATE_TEST_SUITE_P(
    Keys, Brightco,
    ::testing::Values(BrightCase{"esc_first_leaves_every_entry_unchanged", "Esc"},
                      BrightCase{"contrast_100_steps_up", "4*100 Esc"},
                      BrightCase{"factors_stop_just_below_0", "1*105 2*20 3*110 4*30 Esc"},
                      BrightCase{"every_key_and_extended_keys", "4*30 2*20 3*5 1*3 x F1 Alt+N Alt+M 6 5 3*150 4 2*40 Esc"}),
    [](const ::testing::TestParamInfo<BrightCase>& case_info) { return std::string(case_info.param.what); });

TEST(Brightco, WorkedFigures) {
    FixedLayout image;
    SetEntry(image, 1, {200, 50, 128});
    ToolRun run = RunTool("brightco", image, "Esc");
    ASSERT_EQ(run.loads.size(), 2u);
    EXPECT_EQ(run.loads[1], run.loads[0]);
    // C close to 2: 200 gives 272 (255), 50 gives -28 (0), 128 stays.
    run = RunTool("brightco", image, "4*100 Esc");
    ASSERT_EQ(run.loads.size(), 102u);
    // loads[100] follows the 100th press and loads[101] belongs to Esc. The clamped 255, 0 and 128
    // become 63, 0 and 32.
    EXPECT_EQ(run.loads[100][1], (Colour{63, 0, 32}));
    // 100 presses of 1 bring B just below 0: black; a 101st leaves it, so 50 presses
    // of 2 give B close to 0.5 (not 0.49): 200 and 100 become 100 and 50.
    SetEntry(image, 1, {200, 100, 0});
    run = RunTool("brightco", image, "1*100 1 2*50 Esc");
    // 100 + 1 + 50 presses and Esc are 152 reads, plus the frame's load. loads[151] therefore
    // follows the last press of 2, where 100 and 50 become 25 and 12.
    ASSERT_EQ(run.loads.size(), 153u);
    EXPECT_EQ(run.loads[100][1], (Colour{0, 0, 0}));
    EXPECT_EQ(run.loads[101][1], (Colour{0, 0, 0}));
    EXPECT_EQ(run.loads[151][1], (Colour{25, 12, 0}));
}

TEST(Brightco, FactorsRaisedByThousandsOfPressesSaturateInsteadOfWrapping) {
    // C and B near 17: 255 maps to (127 * 17 + 128) * 17 = 38879 and 0 to -34816,
    // both outside 16 bits; the picture must go to white and black, not swap them.
    FixedLayout image = AllComponents();
    // Sixteen hundred steps of about 0.01 add 16 to each factor.
    const std::string keys = "4*1600 2*1600 Esc";
    const ToolRun run = RunTool("brightco", image, keys);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    ASSERT_EQ(run.loads.size(), 3202u);
    EXPECT_EQ(run.loads.back()[255][0], 63);  // red 255
    EXPECT_EQ(run.loads.back()[0][0], 0);     // red 0
    ExpectBrightness(run, image, keys);
}

// ---- fadeout -------------------------------------------------------------------

TEST(Fadeout, HundredReloadsEndingBlackThenTextModeWithoutAKey) {
    FixedLayout image;
    for (int i = 0; i < 256; ++i) SetEntry(image, i, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    SetEntry(image, 9, {255, 255, 255});
    // 64000 pixels in runs of 250 give exactly 256 runs, one for each palette entry.
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = static_cast<uint8_t>(p / 250);
    const ToolRun run = RunTool("fadeout", image, "x", true);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    ASSERT_EQ(run.loads.size(), 101u) << "the frame's load and 100 passes";
    EXPECT_EQ(run.loads[0][9], (Colour{63, 63, 63}));
    EXPECT_EQ(run.loads[1][9], (Colour{63, 63, 63}));  // 255 x 0.99 = 252.45
    EXPECT_EQ(run.loads[100], Dac(256, Colour{0, 0, 0}));
    // Pass k scales by (100 - k) / 100; an exact half is open when its sides differ on the DAC.
    for (int k = 1; k <= 100; ++k) {
        for (int i = 0; i < 256; ++i) {
            for (int n = 0; n < 3; ++n) {
                const int scaled = image.palette[i][n] * (100 - k);  // v * 100
                // With v = 7 and k = 50 the value is 3.5, and 3 and 4 fall on different DAC
                // levels, so it is skipped. With v = 5 it is 2.5, and 2 and 3 both give 0, so it
                // is checked.
                if (scaled % 100 == 50 && (scaled / 100) / 4 != (scaled / 100 + 1) / 4) continue;
                ASSERT_EQ(run.loads[k][i][n], ((scaled + 50) / 100) / 4) << "pass " << k << " entry " << i;
            }
        }
    }
    // One key read, before the fade; the picture itself is never redrawn.
    ASSERT_EQ(run.result.Shots().size(), 1u);
    EXPECT_EQ(LoadShot(run.result.Shots()[0]).pixels, image.pixels);
    EXPECT_EQ(run.result.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

// ---- lumhist -------------------------------------------------------------------

TEST(Lumhist, OneColourImageGivesOneFullBarInTheFirstBrightestColour) {
    FixedLayout image;
    // The halves, thirds and quarters keep these entries dim, at most 127, 85 and 63, so none of
    // them competes for the brightest.
    for (int i = 0; i < 256; ++i) SetEntry(image, i, {static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i / 3), static_cast<uint8_t>(i / 4)});
    // Entry 0 is a dark blue while entry 1 is black, so a background chosen by darkness would not
    // pass as index 0.
    SetEntry(image, 0, {0, 0, 80});
    SetEntry(image, 5, {90, 160, 30});    // luminance 124.25: 124
    SetEntry(image, 10, {250, 250, 250});  // the brightest, shared with 20
    SetEntry(image, 20, {250, 250, 250});
    image.pixels.assign(image.pixels.size(), 5);
    const ToolRun run = RunTool("lumhist", image, "x Esc", true);
    ASSERT_EQ(run.result.exit_code, 0);
    ASSERT_EQ(run.loads.size(), 1u) << "the bars use the image's own palette";
    const std::vector<std::string> shots = run.result.Shots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(LoadShot(shots[0]).pixels, image.pixels);
    const pc::Picture hist = LoadShot(shots[1]);
    for (int x = 0; x < 320; ++x) {
        // Bin l stands in column 32 + l, so the bars take columns 32 to 287 and the margins keep
        // the picture's index 5. The one bin in use is the largest and fills its column.
        const uint8_t want = x < 32 || x >= 288 ? 5 : x == 32 + 124 ? 10 : 0;
        for (int y = 0; y < 200; ++y) ASSERT_EQ(hist.pixels[y * 320 + x], want) << x << "," << y;
    }
}

TEST(Lumhist, BarHeightsScaleTheBinsToTheLargest) {
    FixedLayout image = GreyPalette();  // entry i has luminance i
    SetEntry(image, 90, {80, 80, 80});   // shares bin 80 with entry 80
    // Entry 255 is white too, so the bars must take the lower index, 250.
    SetEntry(image, 250, {255, 255, 255});  // first of the brightest
    std::vector<uint8_t> pixels;
    for (const auto& [entry, count] : std::vector<std::pair<uint8_t, int>>{
             {100, 32000}, {60, 16000}, {30, 1}, {70, 8000}, {80, 3999}, {90, 4000}})
        pixels.insert(pixels.end(), static_cast<size_t>(count), entry);
    ASSERT_EQ(pixels.size(), 64000u);
    // The fixed seed makes the order repeatable; the shuffle moves the pixels but leaves the
    // counts per bin as listed.
    std::shuffle(pixels.begin(), pixels.end(), std::mt19937(4));
    image.pixels = pixels;
    int bins[256] = {};
    for (const uint8_t p : pixels) ++bins[ExactLuminance(image.palette[p])];
    const int max_count = *std::max_element(bins, bins + 256);
    const ToolRun run = RunTool("lumhist", image, "x Esc", true);
    ASSERT_EQ(run.result.exit_code, 0);
    ASSERT_EQ(run.result.Shots().size(), 2u);
    const pc::Picture hist = LoadShot(run.result.Shots()[1]);
    // Counts the bar's pixels from the bottom row upwards and requires index 0 in the rest of the
    // column, so a gap or a stray pixel fails.
    auto height = [&](int x) {
        int h = 0;
        while (h < 200 && hist.pixels[(199 - h) * 320 + x] == 250) ++h;
        for (int y = 199 - h; y >= 0; --y) EXPECT_EQ(hist.pixels[y * 320 + x], 0) << x << "," << y;
        return h;
    };
    for (int l = 0; l < 256; ++l) {
        // The height is 200 x bin / largest, rounded in integers. For bin 80 that is (3199600 +
        // 32000) / 64000, which gives 50.
        const int twice = 2 * bins[l] * 200;
        // Makes sure no count falls on an exact half, where the expected height would depend on
        // the rounding rule.
        ASSERT_NE(twice % (2 * max_count), max_count) << "an exact half in bin " << l;
        EXPECT_EQ(height(32 + l), (twice + max_count) / (2 * max_count)) << "bin " << l;
    }
    EXPECT_EQ(height(32 + 100), 200);
    EXPECT_EQ(height(32 + 60), 100);  // half of the largest bin
    EXPECT_EQ(height(32 + 30), 0);    // 1 / 32000 x 200 = 0.00625
    EXPECT_EQ(height(32 + 80), 50);   // two entries, 7999 pixels: 49.99
    // Samples both margins at their edges and inside, where the shuffled picture must still stand.
    for (int y = 0; y < 200; ++y)
        for (const int x : {0, 17, 31, 288, 300, 319}) ASSERT_EQ(hist.pixels[y * 320 + x], image.pixels[y * 320 + x]) << x << "," << y;
}

}  // namespace
}  // namespace vgalab_test
