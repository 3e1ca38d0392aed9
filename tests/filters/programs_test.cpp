// graybuf, median, meanflt and adapthr through their executables: the grey
// picture and ramp, the exit codes, the seeded noise, the rings left by passes
// of growing radius, and the keys.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "filters/grey.h"
#include "palette/image_frame.h"
#include "tests/filters/oracle.h"
#include "tests/support/run.h"
#include "tests/support/seeded_random.h"

namespace vgalab_test {
namespace {

// Palette entry i is grey 255 - i, so a colour index drawn where its grey value
// belongs shows; entries 200 and up are colours.
FixedLayout GreyPicture() {
    // Two index ranges keep an index and its grey value apart. Below 200 the grey is 255 - i, so
    // index 10 has to show as 245. From 200 up the three channels differ and wrap at 256: entry
    // 200 is 200, 88, 120, which only a true luminance gets right.
    FixedLayout image;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) image.palette[i][c] = static_cast<uint8_t>(255 - i);
    for (int i = 200; i < 256; ++i) {
        image.palette[i][0] = static_cast<uint8_t>(i);
        image.palette[i][1] = static_cast<uint8_t>(i * 3);
        image.palette[i][2] = static_cast<uint8_t>(i * 7);
    }
    // The sum stays within a byte: the remainder is at most 250, and the 4 added right of column
    // 300 makes 254. The extra 4 also breaks the pattern there.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.At(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 251 + (x > 300 ? 4 : 0));
    // The formula would give 229 here. BMP rows are stored bottom up, so this is the last byte of
    // the file, and the case of a file one byte short counts on its grey differing from an undrawn
    // 0.
    image.At(319, 0) = 17;
    return image;
}

// What a loader has to put on the screen for a colour index; the tests compare shots with this,
// not with the index itself.
uint8_t GreyOfEntry(FixedLayout& image, uint8_t index) {
    return Luminance(image.palette[index][0], image.palette[index][1], image.palette[index][2]);
}

// The screen as the column-major grey buffer the passes read.
std::vector<uint8_t> AsGreyBuffer(const pc::Picture& shot) {
    // A shot is stored row by row, so each pixel is moved to the place GreyIndex gives it. Handing
    // shot.pixels straight to the oracle would mix up rows and columns.
    std::vector<uint8_t> grey(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) grey[static_cast<size_t>(GreyIndex(x, y))] = shot.pixels[static_cast<size_t>(y * 320 + x)];
    return grey;
}

// Shots and trace are both on, since the callers read either. The seed matters only where noise is
// drawn; the other tests leave it at 7.
RunResult RunWithKeys(const std::string& name, const std::string& path, const std::string& keys, uint64_t seed = 7) {
    RunOptions options;
    options.keys = keys;
    options.shots = true;
    options.trace = true;
    options.seed = seed;
    return RunProgram(name, {path}, options);
}

TEST(Graybuf, ShowsGreyValuesThroughTheRamp) {
    FixedLayout image = GreyPicture();
    const std::string path = WriteFile(TempDir(), "p.bmp", image.Bytes());
    const RunResult run = RunWithKeys("graybuf", path, "x");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The one key ends the program, so the only shot is the finished picture.
    ASSERT_EQ(run.Shots().size(), 1u);
    const pc::Picture shot = LoadShot(run.Shots()[0]);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(shot.pixels[static_cast<size_t>(y * 320 + x)], GreyOfEntry(image, image.At(x, y))) << x << "," << y;
    // Index 0 and its grey 255 lie at opposite ends, so the comparison above could not pass on raw
    // indices.
    EXPECT_EQ(GreyOfEntry(image, 0), 255);
    for (int i = 0; i < 256; ++i) {
        // The DAC holds six bits a channel, so four neighbouring greys share one step. The shot
        // widens it back to eight bits by repeating the top bits: i = 100 gives v = 25 and 100 | 1
        // = 101, i = 255 gives v = 63 and 252 | 3 = 255.
        const int v = i / 4;
        ASSERT_EQ(shot.palette[i][0], (v << 2) | (v >> 4)) << i;
        ASSERT_EQ(shot.palette[i][1], shot.palette[i][0]);
        ASSERT_EQ(shot.palette[i][2], shot.palette[i][0]);
    }
    // The trace shows the values as written to the DAC, before any widening, so full white is 63
    // here and not 255. A single load means the ramp is set once.
    const DacWrites dac = DacFromTrace(run.trace);
    ASSERT_EQ(dac.loads.size(), 1u);
    EXPECT_EQ(dac.loads[0].at(255), (std::array<uint8_t, 3>{63, 63, 63}));
    // The last thing the program does is set mode 3, so it leaves the machine in text mode.
    EXPECT_EQ(run.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
}

enum class PictureFile { Written, Missing };

struct LoadCase {
    const char* what;
    int args;           // 0, 1 or 2 copies of the file
    // The full file is 65078 bytes: 1078 of headers and palette, then 64000 pixels.
    int size_change;    // bytes added to (or removed from) the picture file; -65078: empty
    PictureFile file;
    const char* adapter;
    int exit_code;
};

TEST(Graybuf, EndsAsTheLoaderSays) {
    const LoadCase cases[] = {
        {"no argument", 0, 0, PictureFile::Written, "", 1},
        {"two arguments", 2, 0, PictureFile::Written, "", 1},
        {"missing file", 1, 0, PictureFile::Missing, "", 2},
        {"no mode 13h", 1, 0, PictureFile::Written, "ega", 3},
        {"empty file", 1, -65078, PictureFile::Written, "", 100},
        {"one byte short", 1, -1, PictureFile::Written, "", 100},
        {"one byte long", 1, 1, PictureFile::Written, "", 0},
    };
    FixedLayout image = GreyPicture();
    for (const LoadCase& c : cases) {
        const std::string dir = TempDir();
        std::vector<uint8_t> bytes = image.Bytes();
        // The sum is done in int because size_change may be negative: 65078 - 1 = 65077. A longer
        // file gets a 9 as its extra byte.
        bytes.resize(static_cast<size_t>(static_cast<int>(bytes.size()) + c.size_change), 9);
        const std::string path = c.file == PictureFile::Missing ? dir + "/none.bmp" : WriteFile(dir, "p.bmp", bytes);
        RunOptions options;
        options.keys = "Esc";
        options.shots = true;
        options.trace = true;
        options.adapter = c.adapter;
        std::vector<std::string> args(static_cast<size_t>(c.args), path);
        const RunResult run = RunProgram("graybuf", args, options);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        // Codes 1 and 2 are settled before the machine is touched, so not even a mode change is
        // traced. Code 3 is left out, as it comes from asking for the mode.
        if (c.exit_code == 1 || c.exit_code == 2) {
            EXPECT_TRUE(run.trace.empty()) << c.what;
        }
        // The rfind at position 0 tests for a prefix, since the rest of the message varies. The
        // final shot is asserted because the pixel check below loads the last one.
        if (c.exit_code == 100) {
            EXPECT_EQ(run.err.rfind("Runtime error 100 at", 0), 0u) << c.what << ": " << run.err;
            ASSERT_TRUE(run.HasFinal()) << c.what;
        }
        if (c.size_change == -1) {
            // Every pixel drawn but the last one read, (319, 0).
            const pc::Picture shot = LoadShot(run.Shots().back());
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    const uint8_t want = (x == 319 && y == 0) ? 0 : GreyOfEntry(image, image.At(x, y));
                    ASSERT_EQ(shot.pixels[static_cast<size_t>(y * 320 + x)], want) << x << "," << y;
                }
        }
    }
}

// Repeats the programs' noise on a screen of grey values. Each v is stored as it is drawn, without
// going through the palette, and where two draws hit the same pixel the later one stays.
std::vector<uint8_t> NoisyScreen(FixedLayout& image, uint64_t seed) {
    std::vector<uint8_t> screen(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) screen[static_cast<size_t>(y * 320 + x)] = GreyOfEntry(image, image.At(x, y));
    SeededRandom random(seed);
    for (int i = 0; i < 1000; ++i) {
        // Declarators are evaluated from left to right, so the three draws come in the order x, y,
        // value. Splitting or reordering them changes the whole sequence after the first pixel.
        const int x = random.Next(320), y = random.Next(200), v = random.Next(256);
        screen[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(v);
    }
    return screen;
}

TEST(Noise, ThousandSeededPixelsInTheOrderXYValueEvenAfterEsc) {
    FixedLayout image = GreyPicture();
    const std::string path = WriteFile(TempDir(), "p.bmp", image.Bytes());
    for (const char* program : {"median", "meanflt"}) {
        // Two seeds, so that noise which ignored the seed could not pass.
        for (uint64_t seed : {7u, 1234u}) {
            const RunResult run = RunWithKeys(program, path, "Esc Esc", seed);  // the first Esc only starts the noise
            ASSERT_EQ(run.exit_code, 0) << program << run.err;
            // Shot 0 is the clean picture waiting for the first key, shot 1 the noisy one waiting
            // for the second.
            ASSERT_EQ(run.Shots().size(), 2u) << program;
            const pc::Picture noisy = LoadShot(run.Shots()[1]);
            EXPECT_EQ(noisy.pixels, NoisyScreen(image, seed)) << program << " seed " << seed;
        }
    }
}

struct RingCase {
    const char* program;
    PassKind kind;
    const char* keys;  // a pass at radius 1, then at radius 2
    // Also the number of shots before the first pass: the noisy programs show picture and noise,
    // adapthr the picture alone. The screen the passes start from is therefore at this index less
    // one.
    int first_pass_shot;
};

TEST(Passes, RingsOfGrowingRadiusAndExtendedKeysAsTwoPasses) {
    FixedLayout image = GreyPicture();
    const std::string path = WriteFile(TempDir(), "p.bmp", image.Bytes());
    const RingCase cases[] = {
        {"median", PassKind::Median, "Space x 2 Esc", 2},
        {"meanflt", PassKind::Mean, "Space x 2 Esc", 2},
        {"adapthr", PassKind::Threshold, "x 2 Esc", 1},
        // Alt+M gives 0, then its scan code 50, the "2" key: two passes.
        {"median", PassKind::Median, "Space Alt+M Esc", 2},
        {"adapthr", PassKind::Threshold, "Alt+M Esc", 1},
    };
    for (const RingCase& c : cases) {
        const RunResult run = RunWithKeys(c.program, path, c.keys);
        ASSERT_EQ(run.exit_code, 0) << c.program << run.err;
        const std::vector<std::string> shots = run.Shots();
        ASSERT_EQ(shots.size(), static_cast<size_t>(c.first_pass_shot + 2)) << c.program << " " << c.keys;
        const pc::Picture before = LoadShot(shots[static_cast<size_t>(c.first_pass_shot - 1)]);
        // Both passes read this same buffer. The second works on the grey values from before the
        // first, not on its result; only the screen it draws over, after1, carries the first pass
        // on.
        const std::vector<uint8_t> grey = AsGreyBuffer(before);
        const std::vector<uint8_t> after1 = OracleScreen(c.kind, grey.data(), 1, before.pixels);
        const std::vector<uint8_t> after2 = OracleScreen(c.kind, grey.data(), 2, after1);
        EXPECT_EQ(LoadShot(shots[static_cast<size_t>(c.first_pass_shot)]).pixels, after1) << c.program << " " << c.keys;
        const pc::Picture last = LoadShot(shots[static_cast<size_t>(c.first_pass_shot + 1)]);
        EXPECT_EQ(last.pixels, after2) << c.program << " " << c.keys;
        // Outer ring as before the passes, the next ring from radius 1.
        EXPECT_EQ(last.pixels[0], before.pixels[0]) << c.program;
        // Row 1, column 5 is one pixel from the edge: a window of radius 1 fits there, one of
        // radius 2 does not, so the second pass leaves it alone.
        EXPECT_EQ(last.pixels[1 * 320 + 5], after1[1 * 320 + 5]) << c.program;
    }
}

TEST(Adapthr, EscFirstEndsAndTheWrapToRadiusZeroTurnsAllBlack) {
    FixedLayout image = GreyPicture();
    const std::string path = WriteFile(TempDir(), "p.bmp", image.Bytes());
    const RunResult esc = RunWithKeys("adapthr", path, "Esc");
    EXPECT_EQ(esc.exit_code, 0);
    EXPECT_EQ(esc.Shots().size(), 1u);
    EXPECT_EQ(esc.trace.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000 -> ax=0003");
    // From 1, 254 presses reach 255 and one more wraps to 0.
    const RunResult wrap = RunWithKeys("adapthr", path, "2*255 Ctrl+Break");
    // Ctrl+Break ends the run with 255, where Esc gives 0. The program was thus still taking keys
    // after the wrap.
    EXPECT_EQ(wrap.exit_code, 255);
    ASSERT_TRUE(wrap.HasFinal());
    // A window of radius 0 fits at every pixel, so no ring is left at the edge and all 64000
    // pixels must be black.
    const pc::Picture black = LoadShot(wrap.Shots().back());
    EXPECT_EQ(black.pixels, std::vector<uint8_t>(64000, 0));
}

TEST(Median, RadiusZeroRestoresTheNoisyPicture) {
    FixedLayout image = GreyPicture();
    const std::string path = WriteFile(TempDir(), "p.bmp", image.Bytes());
    const RunResult run = RunWithKeys("median", path, "Space x 2 3 Esc");
    ASSERT_EQ(run.exit_code, 0);
    const std::vector<std::string> shots = run.Shots();
    // Picture, noise, then one shot for each of the keys x, 2 and 3.
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(LoadShot(shots[4]).pixels, LoadShot(shots[1]).pixels);
    // The shot before the last must differ from the noise, or the match above would also hold for
    // passes that draw nothing.
    EXPECT_NE(LoadShot(shots[3]).pixels, LoadShot(shots[1]).pixels);
}

}  // namespace
}  // namespace vgalab_test
