// vgalab-import through its executable: what it reads, and the files it
// writes as independent decoders (Pillow, ImageMagick) read them back.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tests/import/tools.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// The kind also settles the extension of the made file, so a new JPEG kind has to end in "jpeg".
// One kind may stand in the list twice, with and without a step.
struct InputCase {
    const char* kind;  // of pillow_tool.py
    const char* magick;  // an ImageMagick step from the made file, or empty
    // Zero where the colours can come through without rounding; 1 or 2 for blending with alpha,
    // for JPEG decoding and for CMYK.
    int tolerance;     // largest difference of a component from what Pillow shows
};

// One run for each InputCase of the Kinds list below; the fixture itself holds no state, as each
// test makes its own folder.
class ImportReads : public testing::TestWithParam<InputCase> {};

// At its own size and for square pixels the picture comes through the 24-bit
// form unchanged.
TEST_P(ImportReads, EveryKindOfPictureAsPillowShowsItOverBlack) {
    const InputCase& c = GetParam();
    const std::string dir = TempDir();
    const std::string kind = c.kind;
    // "jpeg", "grey-jpeg" and "cmyk-jpeg" become made.jpg, the other kinds made.png.
    const std::string made = dir + "/made." + (kind.ends_with("jpeg") ? "jpg" : "png");
    Pillow("make", kind, made);
    // The expected picture is made from the kind alone, not from the stepped file. A step may
    // therefore change how the picture is stored, but not how it looks.
    Pillow("expect", kind, dir + "/expected.ppm");
    std::string in = made;
    // Looks at the first character only: "" means no step. The pointer is dereferenced, so magick
    // must not be null.
    if (*c.magick) {
        in = dir + "/stepped.png";
        std::string said;
        ASSERT_EQ(Shell("convert '" + made + "' " + c.magick + " '" + in + "'", &said), 0) << said;
    }
    // 37 x 23 is the size the kinds are made in. Together with --square-pixels nothing is scaled,
    // so a difference can come only from reading the input. At 24 bits a row is 111 bytes, which
    // also exercises the padding to 112.
    const RunResult run = Import({"--form", "24bit", "--size", "37x23", "--square-pixels", in, dir + "/out.bmp"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Rgb expected = ReadPpm(dir + "/expected.ppm");
    const Rgb got = PillowDecode(dir + "/out.bmp");
    EXPECT_LE(MaxDifference(got, expected), c.tolerance);
    // The tolerance is for the import, not for the file: two decoders reading the same 24-bit BMP
    // have to agree on each byte.
    EXPECT_EQ(MagickDecode(dir + "/out.bmp").pixels, got.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImportReads,
    testing::Values(InputCase{.kind = "rgb", .magick = "", .tolerance = 0},
                    InputCase{.kind = "interlaced", .magick = "-interlace PNG", .tolerance = 0},
                    InputCase{.kind = "grey", .magick = "", .tolerance = 0},
                    InputCase{.kind = "bilevel", .magick = "", .tolerance = 0},
                    InputCase{.kind = "grey16", .magick = "", .tolerance = 0},
                    InputCase{.kind = "palette", .magick = "", .tolerance = 0},
                    InputCase{.kind = "palette-transparent", .magick = "", .tolerance = 0},
                    InputCase{.kind = "rgba", .magick = "", .tolerance = 1},
                    InputCase{.kind = "grey-alpha", .magick = "", .tolerance = 1},
                    // 16-bit red, green, blue and alpha, each 8-bit value times 257.
                    InputCase{.kind = "rgba", .magick = "-depth 16 -define png:bit-depth=16", .tolerance = 1},
                    InputCase{.kind = "jpeg", .magick = "", .tolerance = 1},
                    InputCase{.kind = "grey-jpeg", .magick = "", .tolerance = 1},
                    InputCase{.kind = "cmyk-jpeg", .magick = "", .tolerance = 2}),
    [](const testing::TestParamInfo<InputCase>& param_info) {
        // Names within an instantiation must be unique. "rgba" occurs twice, and the suffix makes
        // the second one "rgba_stepped".
        std::string name = std::string(param_info.param.kind) + (*param_info.param.magick ? "_stepped" : "");
        // GoogleTest takes only letters, digits and underscores, so "grey-alpha" becomes
        // "grey_alpha". The cast is needed because isalnum is undefined for a negative char.
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// A picture of 40 x 25 blocks (single pixels below 40 x 25) in 16 colours:
// each form can hold it exactly (at its own size, for square pixels).
std::string BlocksPicture(const std::string& dir, int width = 320, int height = 200) {
    // 320 x 200 gives 8 x 8 blocks and 640 x 200 gives 16 x 8. At 13 x 7 each pixel is a block of
    // its own, so that even the small picture has all 16 colours.
    const int block_width = width < 40 ? 1 : 40, block_height = height < 25 ? 1 : 25;
    const std::string ppm = dir + "/blocks.ppm";
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each row of blocks starts 3 colours further on, so neighbours differ both across and
            // down. Eight blocks across show colours 0 to 7 in the first row and 3 to 10 in the
            // second; by the fourth row all 16 have occurred.
            const int i = (x / block_width + y / block_height * 3) % 16;
            // The red value alone tells the 16 colours apart, as it runs from 0 to 255 in steps of
            // 17. Colour 5, for example, is 85, 190, 229 (5 x 97 = 485, less 256).
            bytes += char(i * 17);
            bytes += char(255 - i * 13);
            bytes += char((i * 97) % 256);
        }
    }
    // The file names are fixed, so a second call with the same folder replaces the first picture.
    WriteFile(dir, "blocks.ppm", {bytes.begin(), bytes.end()});
    Pillow("convert", ppm, dir + "/blocks.png");
    return dir + "/blocks.png";
}

// A form to write and the header it must give. Width and height are both the size of the source
// and the size expected in the file; with an empty size they have to be the importer's default of
// 320 x 200.
struct FormCase {
    const char* form;
    const char* size;  // --size, or empty
    int width, height;
    // As the BMP header holds them: compression 0 is plain rows, 1 is RLE8.
    uint32_t bits, compression;
};

// Parameterised tests are registered with their prefix, as Forms/ImportWrites. The plain TESTs
// named ImportWrites further down are thus a suite of their own and need not share this fixture
// class.
class ImportWrites : public testing::TestWithParam<FormCase> {};

TEST_P(ImportWrites, TheSourcePixelsExactlyAsBothDecodersReadThem) {
    const FormCase& c = GetParam();
    const std::string dir = TempDir();
    const std::string in = BlocksPicture(dir, c.width, c.height);
    // Both options are needed for an exact comparison: dithering could mix colours, and pixels
    // that are not square would make the importer scale the picture.
    std::vector<std::string> args{"--form", c.form, "--no-dither", "--square-pixels"};
    // With no --size the default is tested, so the option is left out rather than passed empty.
    if (*c.size) args.insert(args.end(), {"--size", c.size});
    args.insert(args.end(), {in, dir + "/out.bmp"});
    const RunResult run = Import(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> file = ReadFile(dir + "/out.bmp");
    // The 14-byte file header and the 40-byte info header. This has to be an ASSERT, as the reads
    // below index into these 54 bytes.
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), uint32_t(c.width));
    // A positive height means that the rows are stored from the bottom up; a file with its rows
    // from the top down would have it negative and fail here.
    EXPECT_EQ(Le32(file, 22), uint32_t(c.height));
    EXPECT_EQ(Le16(file, 28), c.bits);
    EXPECT_EQ(Le32(file, 30), c.compression);
    const uint32_t offset = Le32(file, 10);
    // The size of the pixel data must be filled in, also for the uncompressed forms, where the BMP
    // format would allow 0.
    EXPECT_EQ(Le32(file, 34), file.size() - offset);
    if (c.bits == 8) {
        // The palette lies straight before the pixels, however a reader finds it.
        const uint32_t entries = Le32(file, 46) == 0 ? 256 : Le32(file, 46);
        // A count of 0 stands for all 256 entries, which puts the pixels at 54 + 1024 = 1078. With
        // 16 entries they would start at 118.
        EXPECT_EQ(offset, 54 + 4 * entries);
        // The source has 16 colours and must come back exactly, so fewer entries could not be
        // right.
        EXPECT_GE(entries, 16u);
    } else {
        EXPECT_EQ(offset, 54u);
    }
    // Only uncompressed rows have a length that can be worked out beforehand; that of RLE8 data
    // depends on the picture.
    if (c.compression == 0) {
        // Rows are rounded up to a multiple of 4 bytes. For 13 pixels of 24 bits: 39 + 3 = 42, 42
        // / 4 = 10, 10 x 4 = 40 bytes, and 280 for the 7 rows.
        const uint32_t row = (uint32_t(c.width) * c.bits / 8 + 3) / 4 * 4;
        EXPECT_EQ(file.size() - offset, row * uint32_t(c.height));
    }
    // The PNG given to the importer is the reference. Checking two decoders against it keeps a
    // file out that only one of them reads leniently.
    const Rgb source = PillowDecode(in);
    EXPECT_EQ(MaxDifference(PillowDecode(dir + "/out.bmp"), source), 0);
    EXPECT_EQ(MaxDifference(MagickDecode(dir + "/out.bmp"), source), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ImportWrites,
    testing::Values(FormCase{.form = "fixed", .size = "", .width = 320, .height = 200, .bits = 8, .compression = 0},
                    FormCase{.form = "8bit", .size = "", .width = 320, .height = 200, .bits = 8, .compression = 0},
                    // 13 pixels a row: padded to 16 bytes.
                    FormCase{.form = "8bit", .size = "13x7", .width = 13, .height = 7, .bits = 8, .compression = 0},
                    FormCase{.form = "rle8", .size = "", .width = 320, .height = 200, .bits = 8, .compression = 1},
                    FormCase{.form = "rle8", .size = "13x7", .width = 13, .height = 7, .bits = 8, .compression = 1},
                    FormCase{.form = "24bit", .size = "", .width = 320, .height = 200, .bits = 24, .compression = 0},
                    FormCase{.form = "24bit", .size = "13x7", .width = 13, .height = 7, .bits = 24,
                             .compression = 0}),
    [](const testing::TestParamInfo<FormCase>& param_info) {
        // Form and size together make the name unique, as in "form8bit_13x7".
        return std::string("form") + param_info.param.form + "_" + std::to_string(param_info.param.width) + "x" +
               std::to_string(param_info.param.height);
    });

// The size is 54 bytes of headers, 256 entries of 4 bytes and 320 x 200 pixels: 54 + 1024 + 64000
// = 65078.
TEST(ImportWrites, TheFixedLayoutIs65078BytesWithAllEntriesAndBiClrUsedZero) {
    const std::string dir = TempDir();
    // A 640 x 200 picture: contained as 320 x 83 between black bars of 58 and
    // 59 rows (83 x 6 = 320 x 5 x 640 / 200 / 2.4, the 320 x 200 modes' pixels
    // being 5 wide and 6 high).
    const std::string in = BlocksPicture(dir, 640, 200);
    // No --form is given: the fixed layout is the default.
    const RunResult run = Import({"--colours", "32", in, dir + "/out.bmp"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> file = ReadFile(dir + "/out.bmp");
    ASSERT_EQ(file.size(), 65078u);
    EXPECT_EQ(Le32(file, 10), 1078u);
    EXPECT_EQ(Le32(file, 46), 0u);
    EXPECT_EQ(Le16(file, 28), 8u);
    // The pixels start at 1078 and run to the end of the file, without row padding since 320 is a
    // multiple of 4. The set is the indices that really occur; the black of the bars counts
    // towards the 32.
    std::set<int> used(file.begin() + 1078, file.end());
    EXPECT_LE(used.size(), 32u);
    for (int i = 0; i < 256; ++i) {
        // Only entries above the highest index in use are checked. An unused one below it may
        // belong to the palette and have a colour.
        if (used.count(i)) continue;
        if (*used.rbegin() < i) {  // entries after the palette's own are black
            EXPECT_EQ(Le32(file, 54 + 4 * size_t(i)), 0u) << i;
        }
    }
    const Rgb got = PillowDecode(dir + "/out.bmp");
    ASSERT_EQ(got.width, 320);
    // The first and last row of each bar: 0 to 57 above, then 83 rows of picture from 58 to 140,
    // then 141 to 199 below. A picture placed one row too high or too low is caught at 57 or 141.
    for (int y : {0, 57, 141, 199}) {
        for (int x = 0; x < 320; ++x) {
            // The three components joined by OR are 0 only if each of them is 0.
            ASSERT_EQ(got.At(x, y)[0] | got.At(x, y)[1] | got.At(x, y)[2], 0) << x << "," << y;
        }
    }
    // The blocks become 20 x 10.4 pixels; the middle of a block keeps its colour.
    const Rgb source = PillowDecode(in);
    // The top row of blocks, each sampled at its middle to stay clear of the blended edges. Block
    // 3 is read at x = 140 in the source and at x = 70 in the file, where the width is halved.
    for (int bx = 0; bx < 16; ++bx) {
        const uint8_t* want = source.At(bx * 40 + 20, 12);
        const uint8_t* have = got.At(bx * 20 + 10, 58 + 5);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(have[k], want[k], 6) << bx;
    }
}

// The shot's first entries are the file's palette from byte 54 (blue, green,
// red, reserved) as the DAC holds it: six bits, widened to eight.
void ExpectFilePalette(const pc::Picture& shot, const std::vector<uint8_t>& file, uint32_t entries) {
    // The file must hold at least this many entries from byte 54 on, and the shot's palette as
    // well, because neither is checked here.
    for (uint32_t i = 0; i < entries; ++i)
        for (int c = 0; c < 3; ++c) {
            // Component 0 is red, which lies at offset 2 of an entry, hence the 2 - c. The two
            // lowest bits are lost in the DAC: a file byte of 200 becomes 50.
            const int dac = file[54 + 4 * size_t(i) + 2 - size_t(c)] >> 2;
            // Widening repeats the top bits at the bottom, so that 63 gives 255: 50 becomes 200 |
            // 3 = 203. A failing ASSERT leaves only this helper, and the calling test goes on.
            ASSERT_EQ(shot.palette[i][c], (dac << 2) | (dac >> 4)) << i;
        }
}

TEST(ImportWrites, TheFixedLayoutShowsInViewbmpExactly) {
    const std::string dir = TempDir();
    // The importer refuses BMP files, so the sample is turned into a PNG first.
    Pillow("convert", Sample("astronaut-320x200-24bit.bmp"), dir + "/astronaut.png");
    ASSERT_EQ(Import({dir + "/astronaut.png", dir + "/astronaut.bmp"}).exit_code, 0);
    const std::vector<uint8_t> file = ReadFile(dir + "/astronaut.bmp");
    ASSERT_EQ(file.size(), 65078u);
    RunOptions options;
    // The key ends the viewer, and shots asks for the screens that are read back below.
    options.keys = "Esc";
    options.shots = true;
    const RunResult run = RunProgram("viewbmp", {dir + "/astronaut.bmp"}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(run.Shots().empty());
    const pc::Picture shot = LoadShot(run.Shots()[0]);
    ASSERT_TRUE(shot.indexed);
    // The shot is stored from the top down and the file from the bottom up. Screen row 0 is
    // therefore file row 199, which starts at 1078 + 199 x 320 = 64758. Indices are compared, not
    // colours, so the viewer must not reorder the palette.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(shot.pixels[size_t(y) * 320 + size_t(x)], file[1078 + size_t(199 - y) * 320 + size_t(x)]);
    ExpectFilePalette(shot, file, 256);
}

TEST(ImportWrites, Rle8ShowsInBmprle8AsPillowDecodesIt) {
    const std::string dir = TempDir();
    Pillow("convert", Sample("astronaut-320x200-24bit.bmp"), dir + "/astronaut.png");
    // bmprle8 is run without arguments, so the picture has to lie in its working folder as
    // ICE2.BMP.
    fs::create_directories(dir + "/run");
    ASSERT_EQ(Import({"--form", "rle8", "--size", "240x160", "--colours", "64", dir + "/astronaut.png",
                      dir + "/run/ICE2.BMP"})
                  .exit_code,
              0);
    const std::string pgm = dir + "/indices.pgm";
    Pillow("indices", dir + "/run/ICE2.BMP", pgm);
    const std::vector<uint8_t> indices = ReadFile(pgm);
    // Keeps the subtraction in the next line from going below the start of the buffer.
    ASSERT_GE(indices.size(), size_t{240 * 160});
    // Counting back from the end avoids parsing the PGM header, whatever its length. The pointer
    // looks into indices, which must stay alive and unchanged while it is used.
    const uint8_t* decoded = indices.data() + indices.size() - 240 * 160;  // after the PGM header
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.working_dir = dir + "/run";
    const RunResult run = RunProgram("bmprle8", {}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(run.Shots().empty());
    const pc::Picture shot = LoadShot(run.Shots()[0]);
    ASSERT_TRUE(shot.indexed);
    // Centred: columns 40 to 279, rows 20 to 179.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ(shot.pixels[size_t(y + 20) * 320 + size_t(x + 40)], decoded[size_t(y) * 240 + size_t(x)])
                << x << "," << y;
    const std::vector<uint8_t> file = ReadFile(dir + "/run/ICE2.BMP");
    // Only as many entries as the header at offset 46 says the file has; what the shot holds above
    // them is not compared.
    ExpectFilePalette(shot, file, Le32(file, 46));
}

// Both files are compared by the colours they show, so apart from entry 0 the palettes may be in a
// different order.
TEST(ImportDark0, MakesTheLumhistSampleFromTheSamePicture) {
    // chelsea-dark0.bmp is chelsea.bmp with its darkest entry moved to 0. The
    // picture's pixels are the screen's already: --square-pixels keeps them.
    const std::string dir = TempDir();
    Pillow("convert", Sample("chelsea.bmp"), dir + "/chelsea.png");
    ASSERT_EQ(
        Import({"--dark0", "--no-dither", "--square-pixels", dir + "/chelsea.png", dir + "/dark0.bmp"}).exit_code, 0);
    // The size is asserted before the palette and pixel offsets of the fixed layout are used.
    const std::vector<uint8_t> made = ReadFile(dir + "/dark0.bmp");
    const std::vector<uint8_t> sample = ReadFile(Sample("chelsea-dark0.bmp"));
    ASSERT_EQ(made.size(), 65078u);
    EXPECT_EQ(MaxDifference(PillowDecode(dir + "/dark0.bmp"), PillowDecode(Sample("chelsea-dark0.bmp"))), 0);
    // Entry 0 is the darkest colour, as in the sample.
    auto luminance = [](const std::vector<uint8_t>& f, size_t i) {
        // The usual weights for red, green and blue, times 1000, so that whole numbers compare
        // without rounding. The offsets 2, 1, 0 follow the file's order of blue, green, red.
        return 299 * f[54 + 4 * i + 2] + 587 * f[54 + 4 * i + 1] + 114 * f[54 + 4 * i];
    };
    // Only entries that some pixel uses are compared with entry 0; unused ones may be black
    // filling and would be darker than the darkest colour of the picture.
    std::set<int> used(made.begin() + 1078, made.end());
    for (int i : used) EXPECT_GE(luminance(made, size_t(i)), luminance(made, 0)) << i;
    // All four bytes of entry 0, so the colour must be the same one as in the sample and not
    // merely the darkest.
    EXPECT_EQ(Le32(made, 54), Le32(sample, 54));
}

TEST(ImportOptions, ColoursBoundThePaletteAndDitheringMixesThem) {
    const std::string dir = TempDir();
    // A grey ramp from left to right.
    std::string bytes = "P6\n256 16\n255\n";
    // Column x has the grey value x, in all 16 rows.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x) bytes.append(3, char(x));
    WriteFile(dir, "ramp.ppm", {bytes.begin(), bytes.end()});
    Pillow("convert", dir + "/ramp.ppm", dir + "/ramp.png");
    // Runs one import and counts how often the colour changes along one row. It returns a value,
    // so only EXPECT can be used within it: ASSERT needs a function returning void.
    auto changes_along_a_row = [&](const std::string& dither) {
        // The option is part of the name ("ramp--dither.bmp"), so the two runs do not overwrite
        // each other.
        const std::string out = dir + "/ramp" + dither + ".bmp";
        EXPECT_EQ(Import({"--form", "8bit", "--size", "256x16", "--colours", "2", dither, dir + "/ramp.png", out})
                      .exit_code,
                  0);
        const std::vector<uint8_t> file = ReadFile(out);
        EXPECT_LE(Le32(file, 46), 2u);
        const Rgb rgb = PillowDecode(out);
        int changes = 0;
        // The comparison adds 1 for a change and 0 otherwise. Row 8 lies in the middle of the 16,
        // away from any bar that the fit leaves at the top or bottom.
        for (int x = 1; x < 256; ++x) changes += rgb.At(x, 8)[0] != rgb.At(x - 1, 8)[0];
        return changes;
    };
    // Without dithering the ramp falls into a dark and a light part, with a single step between
    // them. With dithering the two colours alternate to imitate the greys between.
    EXPECT_EQ(changes_along_a_row("--no-dither"), 1);
    EXPECT_GT(changes_along_a_row("--dither"), 10);
}

TEST(ImportOptions, CoverFillsTheFrameAndStretchIgnoresTheAspect) {
    const std::string dir = TempDir();
    const std::string in = BlocksPicture(dir, 640, 200);  // 16 blocks across, 8 down
    for (const char* fit : {"cover", "stretch", "contain"}) {
        const std::string out = dir + "/" + fit + ".bmp";
        // --square-pixels is not given, so the fits reckon with pixels 5 wide and 6 high: the
        // frame of 160 x 100 has the shape 4:3, while the picture is 3.2:1.
        ASSERT_EQ(Import({"--form", "24bit", "--size", "160x100", "--fit", fit, in, out}).exit_code, 0);
        const Rgb got = PillowDecode(out);
        ASSERT_EQ(got.width, 160);
        ASSERT_EQ(got.height, 100);
        const Rgb source = PillowDecode(in);
        // Within 6 in each component, as scaled pixels are not expected to be exact. The callers
        // compare points inside a block.
        auto near = [](const uint8_t* a, const uint8_t* b) {
            return std::abs(a[0] - b[0]) <= 6 && std::abs(a[1] - b[1]) <= 6 && std::abs(a[2] - b[2]) <= 6;
        };
        const std::string f = fit;
        if (f == "cover") {
            // The middle 320 columns at half size: block 4 of the source at the left edge.
            EXPECT_TRUE(near(got.At(2, 50), source.At(4 * 40 + 20, 100)));
        } else if (f == "stretch") {
            // The width shrinks by 4 and the height by 2, so x = 5 comes from source column 20 and
            // y = 50 from row 100, the first of the fifth row of blocks.
            EXPECT_TRUE(near(got.At(5, 50), source.At(20, 100)));  // 10 x 12.5 blocks
        } else {
            // At full width the picture takes 160 x 5 / 3.2 / 6 = 41.7, so 42 rows. The other 58
            // are shared as 29 above and 29 below, and row 10 is well inside the upper bar.
            EXPECT_EQ(got.At(80, 10)[0] | got.At(80, 10)[1] | got.At(80, 10)[2], 0);  // a bar of 29 rows
            // Row 50 is row 21 of the 42 picture rows, just below the picture's middle, and again
            // meets the fifth row of blocks.
            EXPECT_TRUE(near(got.At(5, 50), source.At(20, 100)));
        }
    }
}

TEST(ImportOptions, ShrinkingAveragesRatherThanPicksPixels) {
    const std::string dir = TempDir();
    // Black and white single-pixel stripes: any pixel picked is 0 or 255.
    std::string bytes = "P6\n640 400\n255\n";
    // Two source columns go into one output column, so each output pixel is the mean of a 0 and a
    // 255, or about 128.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) bytes.append(3, char(x % 2 ? 255 : 0));
    WriteFile(dir, "stripes.ppm", {bytes.begin(), bytes.end()});
    Pillow("convert", dir + "/stripes.ppm", dir + "/stripes.png");
    ASSERT_EQ(Import({"--form", "24bit", dir + "/stripes.png", dir + "/out.bmp"}).exit_code, 0);
    const Rgb got = PillowDecode(dir + "/out.bmp");
    ASSERT_EQ(got.width, 320);  // 640 x 400 fitted into 320 x 200, for pixels 5 wide and 6 high
    // 320 x 5 / 1.6 = 1000, and 1000 / 6 is 166.7. Without --size the 24-bit file has the size of
    // the fitted picture, with no bars added up to 200 rows; the loop below relies on that, as a
    // black bar would fail it.
    ASSERT_EQ(got.height, 167);
    for (size_t i = 0; i < got.pixels.size(); ++i) ASSERT_NEAR(got.pixels[i], 128, 1) << i;
}

// The PNG signature and an IHDR chunk of WIDTH x HEIGHT, 8-bit RGB, with its CRC.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    // After the 8 bytes of the signature come the length of the chunk's data, 13, and its type.
    std::vector<uint8_t> b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height}) {
        // PNG numbers are stored with the highest byte first, unlike those of a BMP.
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    }
    // 8 bits a component, colour type 2 (RGB), then the standard compression and filter methods
    // and no interlacing.
    b.insert(b.end(), {8, 2, 0, 0, 0});
    // The CRC-32 of PNG, worked out bit by bit. It starts at byte 12, because it covers the
    // chunk's type and data but neither the signature nor the length. With a correct CRC the
    // reader has no ground to refuse the header but its dimensions.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 12; i < b.size(); ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFF;
    // The finished header has 8 + 4 + 4 + 13 + 4 = 33 bytes, and no image data follows it.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(crc >> shift));
    return b;
}

// The name chooses what the test prepares. A name beginning with "out-" says that the message must
// be about OUT; otherwise it must be about IN.
struct BadCase {
    const char* name;
    // 2 for an input that cannot be opened, 1 for bad contents or a failed write, 64 for a wrong
    // command line.
    int exit_code;
    const char* reason;  // part of the message
};

class ImportRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(ImportRefuses, WithOneLineNamingTheFileAndNoOutput) {
    const BadCase& c = GetParam();
    const std::string dir = TempDir();
    const std::string name = c.name;
    // IN has no extension in most cases, so "truncated JPEG" or "truncated PNG" must come from the
    // contents. OUT gets a folder of its own, which makes it simple to see that nothing was
    // written.
    std::string in = dir + "/in", out = dir + "/out/out.bmp";
    fs::create_directories(dir + "/out");
    std::vector<uint8_t> photo = ReadFile(Sample("coffee-240x160-24bit.bmp"));
    if (name == "missing") {
        in = dir + "/no-such.png";
    } else if (name == "text") {
        const std::string text = "hello, this is no picture\n";
        WriteFile(dir, "in", {text.begin(), text.end()});
    } else if (name == "empty") {
        WriteFile(dir, "in", {});
    } else if (name == "bmp") {
        WriteFile(dir, "in", photo);
    } else if (name == "huge") {
        // The file is 33 bytes long, so the size must be refused on the header's word, before
        // memory is taken for 100000 x 100000 pixels.
        WriteFile(dir, "in", PngHeader(100000, 100000));
    } else if (name == "zero") {
        WriteFile(dir, "in", PngHeader(0, 0));
    } else if (name == "truncated-png" || name == "truncated-jpeg" || name == "corrupt-png") {
        const std::string whole = dir + "/whole." + (name == "truncated-jpeg" ? "jpg" : "png");
        Pillow("convert", Sample("coffee-240x160-24bit.bmp"), whole);
        std::vector<uint8_t> bytes = ReadFile(whole);
        if (name == "corrupt-png") {
            // Each of the 40 bytes changes, as XOR with a value other than 0 never gives the same
            // byte. The signature and IHDR end at byte 33 and stay whole, so the file is still
            // recognised as a PNG.
            for (size_t i = 100; i < 140; ++i) bytes[i] ^= 0x5A;
        } else {
            // The first half keeps the header, so the picture is recognised and fails only when
            // its data runs out.
            bytes.resize(bytes.size() / 2);
        }
        WriteFile(dir, "in", bytes);
    } else {
        Pillow("convert", Sample("coffee-240x160-24bit.bmp"), dir + "/in.png");
        in = dir + "/in.png";
        // The existing folder by its plain name, the same with a slash, a folder that does not
        // exist yet and is known only by its slash, and a path that uses the input file as a
        // folder.
        if (name == "out-is-folder") out = dir + "/out";
        if (name == "out-is-folder-slash") out = dir + "/out/";
        if (name == "out-new-folder") out = dir + "/out/new/";
        if (name == "out-below-a-file") out = in + "/out.bmp";
    }
    const RunResult run = Import({in, out});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const bool about_out = name.starts_with("out-");
    // The message starts with the path as it was given on the command line.
    EXPECT_TRUE(run.err.starts_with("vgalab-import: " + (about_out ? out : in) + ": ")) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // Exactly one line break, so the message is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Nothing written, not even a temporary file.
    if (fs::is_directory(dir + "/out")) {
        // An empty folder also shows that "out/new" was not made.
        EXPECT_TRUE(fs::is_empty(dir + "/out"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportRefuses,
    testing::Values(BadCase{.name = "missing", .exit_code = 2, .reason = "cannot open"},
                    BadCase{.name = "text", .exit_code = 1, .reason = "not a PNG or JPEG picture"},
                    BadCase{.name = "empty", .exit_code = 1, .reason = "empty file"},
                    BadCase{.name = "bmp", .exit_code = 1, .reason = "not a PNG or JPEG picture"},
                    BadCase{.name = "huge", .exit_code = 1, .reason = "100000 x 100000 pixels, above the limit"},
                    BadCase{.name = "zero", .exit_code = 1, .reason = "0 x 0 pixels"},
                    BadCase{.name = "truncated-png", .exit_code = 1, .reason = "truncated PNG"},
                    BadCase{.name = "corrupt-png", .exit_code = 1, .reason = "PNG"},
                    BadCase{.name = "truncated-jpeg", .exit_code = 1, .reason = "truncated JPEG"},
                    // A folder is a slip of the command line, told before anything is read.
                    BadCase{.name = "out-is-folder", .exit_code = 64, .reason = "a folder; name the BMP file"},
                    BadCase{.name = "out-is-folder-slash", .exit_code = 64, .reason = "a folder; name the BMP file"},
                    BadCase{.name = "out-new-folder", .exit_code = 64, .reason = "a folder; name the BMP file"},
                    BadCase{.name = "out-below-a-file", .exit_code = 1, .reason = "cannot write"}),
    [](const testing::TestParamInfo<BadCase>& param_info) {
        std::string n = param_info.param.name;
        // Hyphens are not allowed in test names: "out-is-folder" becomes "out_is_folder".
        for (char& ch : n) ch = ch == '-' ? '_' : ch;
        return n;
    });

TEST(ImportRefuses, AFailedImportLeavesAnEarlierOutputAsItWas) {
    const std::string dir = TempDir();
    const std::vector<uint8_t> before{'k', 'e', 'e', 'p'};
    const std::string out = WriteFile(dir, "out.bmp", before);
    std::vector<uint8_t> half = ReadFile(Sample("coffee-240x160-24bit.bmp"));
    Pillow("convert", Sample("coffee-240x160-24bit.bmp"), dir + "/whole.png");
    half = ReadFile(dir + "/whole.png");
    half.resize(half.size() / 2);
    const std::string in = WriteFile(dir, "half.png", half);
    // IN is recognised as a PNG but breaks off halfway, so the import fails after reading has
    // begun.
    EXPECT_EQ(Import({in, out}).exit_code, 1);
    EXPECT_EQ(ReadFile(out), before);
    // out.bmp, whole.png and half.png. A temporary file left behind would be a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST(ImportRefuses, BadCommandLinesWith64) {
    const std::string dir = TempDir();
    Pillow("convert", Sample("coffee-240x160-24bit.bmp"), dir + "/in.png");
    const std::string in = dir + "/in.png", out = dir + "/out.bmp";
    // Values just outside the range for --colours, unknown words for --form and --fit, sizes of
    // zero, too large or not a number, a --size the fixed layout does not take, too few and too
    // many paths, and two options that contradict each other.
    const std::vector<std::vector<std::string>> lines = {
        {"--colours", "1", in, out},       {"--colours", "257", in, out},        {"--form", "rle4", in, out},
        {"--fit", "zoom", in, out},        {"--form", "8bit", "--size", "0x5", in, out},
        {"--form", "8bit", "--size", "4096x10", in, out}, {"--form", "8bit", "--size", "big", in, out},
        {"--size", "100x100", in, out},    {in},                                 {in, out, "extra"},
        {"--dither", "--no-dither", in, out},
    };
    for (const auto& line : lines) {
        const RunResult run = Import(line);
        EXPECT_EQ(run.exit_code, 64) << line[0] << " " << line[1];
        EXPECT_TRUE(run.err.starts_with("vgalab-import: ")) << run.err;
    }
    // Checked once after the loop, for all the lines together, since they name the same OUT.
    EXPECT_FALSE(fs::exists(out));
    const RunResult help = Import({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* part : {"--form", "--size", "--fit", "--colours", "--no-dither", "--dark0", "Exit codes",
                             "--square-pixels", "5 wide and 6 high"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

TEST(ImportRefuses, HelpThatCannotBeWrittenWith74) {
    RunOptions options;
    // The program and its arguments follow the wrapper and reach the script as "$@"; the last "sh"
    // only fills $0. Each write to /dev/full fails for lack of space, and exec makes the exit code
    // the importer's own.
    options.wrapper = {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"};
    const RunResult run = RunProgram("vgalab-import", {"--help"}, options);
    EXPECT_EQ(run.exit_code, 74);
    EXPECT_EQ(run.err, "vgalab-import: the output could not be written: No space left on device\n");
}

// OUT as the file system has it: the picture read, links, modes, long names
// and folders still to be made.
class ImportOut : public testing::Test {
protected:
    // Each test starts with one picture in a fresh folder. Its bytes are kept, so that a test can
    // show that the input was not touched.
    void SetUp() override {
        dir = TempDir();
        Pillow("convert", Sample("coffee-240x160-24bit.bmp"), dir + "/in.png");
        in = dir + "/in.png";
        in_bytes = ReadFile(in);
    }
    // lstat rather than stat, so that a symbolic link is reported as a link and not as the file it
    // names. If the call fails, the test is marked as failed and goes on with a zeroed struct.
    static struct stat Stat(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }
    // The files of the folder: nothing left behind, no temporary file.
    std::set<std::string> Entries(const std::string& folder) const {
        // Bare names of this folder only, subfolders and links included, without looking inside
        // them. Comparing the whole set finds a leftover file under whatever name.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    std::string dir, in;
    std::vector<uint8_t> in_bytes;
};

struct SameCase {
    const char* name;
    const char* out;   // in the test's folder
    const char* link;  // "symbolic" or "hard": OUT made a link to IN first; else empty
};

// GoogleTest finds this by the type's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

// ImportOut already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make its members ambiguous.
class ImportOutIsIn : public ImportOut, public testing::WithParamInterface<SameCase> {};

TEST_P(ImportOutIsIn, IsRefusedBeforeAnythingIsWritten) {
    const SameCase& c = GetParam();
    const std::string out = dir + "/" + c.out;
    // The target is relative to the folder of the link, not to the working folder.
    if (std::string(c.link) == "symbolic") fs::create_symlink("in.png", out);
    // The paths differ and neither is a link to the other; only the identity of the file on the
    // disk shows that they are the same.
    if (std::string(c.link) == "hard") fs::create_hard_link(in, out);
    // Taken after the link is made, so that the link belongs to the expected state.
    const std::set<std::string> before = Entries(dir);
    const RunResult run = Import({in, out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with("vgalab-import: " + out + ": ")) << run.err;
    EXPECT_NE(run.err.find("the picture being read"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(in), in_bytes);
    EXPECT_EQ(Entries(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImportOutIsIn,
    testing::Values(SameCase{.name = "same_name", .out = "in.png", .link = ""},
                    SameCase{.name = "same_file_by_another_path", .out = "./in.png", .link = ""},
                    SameCase{.name = "symbolic_link_to_in", .out = "link.bmp", .link = "symbolic"},
                    SameCase{.name = "hard_link_of_in", .out = "other.bmp", .link = "hard"}),
    [](const testing::TestParamInfo<SameCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(ImportOut, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    fs::create_directories(dir + "/pictures");
    WriteFile(dir + "/pictures", "real.bmp", {'o', 'l', 'd'});
    // out.bmp leads to real.bmp, again.bmp leads there through out.bmp, and dangling.bmp names a
    // file that does not exist yet.
    fs::create_symlink("pictures/real.bmp", dir + "/out.bmp");
    // A link to a link, and a dangling link: the file it names is made.
    fs::create_symlink(dir + "/out.bmp", dir + "/again.bmp");
    fs::create_symlink("pictures/new.bmp", dir + "/dangling.bmp");
    for (const char* name : {"out.bmp", "again.bmp", "dangling.bmp"}) {
        const RunResult run = Import({in, dir + "/" + name});
        ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err;
        // A rename onto the link itself would have put a regular file in its place.
        EXPECT_TRUE(S_ISLNK(Stat(dir + "/" + name).st_mode)) << name;
    }
    EXPECT_EQ(ReadFile(dir + "/pictures/real.bmp").size(), 65078u);
    EXPECT_EQ(ReadFile(dir + "/pictures/new.bmp").size(), 65078u);
    // The files were made in the folder that the links point into, and no temporary file stayed
    // there.
    EXPECT_EQ(Entries(dir + "/pictures"), (std::set<std::string>{"real.bmp", "new.bmp"}));
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"in.png", "pictures", "out.bmp", "again.bmp", "dangling.bmp"}));
}

TEST_F(ImportOut, AHardLinkedOutIsRefusedAndStaysLinked) {
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    const std::string out = WriteFile(dir, "out.bmp", old);
    fs::create_hard_link(out, dir + "/other-name.bmp");
    const RunResult run = Import({in, out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with("vgalab-import: " + out + ": ")) << run.err;
    EXPECT_NE(run.err.find("hard link"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(out), old);
    // The same inode number: the two names still share one file. Replacing OUT by a rename would
    // have parted them and left the other name with the old contents.
    EXPECT_EQ(Stat(out).st_ino, Stat(dir + "/other-name.bmp").st_ino);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"in.png", "out.bmp", "other-name.bmp"}));
}

TEST_F(ImportOut, KeepsTheModeOfTheFileItReplaces) {
    const std::string out = WriteFile(dir, "out.bmp", {'o', 'l', 'd'});
    // Each run replaces the output of the one before, after its mode has been set anew.
    for (const mode_t mode : {0600, 0640, 0664, 0755}) {
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
        const RunResult run = Import({in, out});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        // The mask drops the file type and keeps the permissions with the set-user, set-group and
        // sticky bits.
        EXPECT_EQ(Stat(out).st_mode & 07777, mode);
        EXPECT_EQ(ReadFile(out).size(), 65078u);
    }
    // A new file: as the umask allows.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(Import({in, dir + "/new.bmp"}).exit_code, 0);
    // The umask can be read only by setting it, hence the two calls above that change it and put
    // it back. The importer inherits it: with a mask of 022 the new file gets 0644.
    EXPECT_EQ(Stat(dir + "/new.bmp").st_mode & 07777, 0666 & ~mask);
}

TEST_F(ImportOut, NamesUpToTheLongestTheFolderTakes) {
    const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 if there is no limit or on an error, and this stops the test before the
    // value is used as a length.
    ASSERT_GT(longest, 8);
    // The longest plain name; and one whose end lies within a letter of two bytes.
    const std::string plain = std::string(size_t(longest) - 4, 'a') + ".bmp";
    // Grows by whole letters of two bytes: with a limit of 255 it stops at 250 bytes, which is 254
    // with the extension. Cutting such a name at a fixed byte could split a letter.
    std::string accented;
    while (accented.size() + 2 + 4 <= size_t(longest)) accented += "\xC3\xA9";
    accented += ".bmp";
    for (const std::string& name : {plain, accented, plain.substr(1)}) {
        const std::string out = dir + "/" + name;
        const RunResult run = Import({in, out});
        ASSERT_EQ(run.exit_code, 0) << name.size() << " bytes: " << run.err;
        EXPECT_EQ(ReadFile(out).size(), 65078u);
    }
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"in.png", plain, accented, plain.substr(1)}));
    // One byte more is the file system's refusal, and leaves nothing.
    const RunResult run = Import({in, dir + "/" + plain + "x"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("File name too long"), std::string::npos) << run.err;
    // The input and the three names written above.
    EXPECT_EQ(Entries(dir).size(), 4u);
}

TEST_F(ImportOut, MakesTheFoldersOnTheWayOnlyWhenItWrites) {
    const RunResult made = Import({in, dir + "/new/deeper/out.bmp"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(ReadFile(dir + "/new/deeper/out.bmp").size(), 65078u);
    // A picture that cannot be read makes no folder.
    std::vector<uint8_t> half = in_bytes;
    // Half a picture fails while it is being read, before there is anything to write, so the
    // folder "other" must not appear.
    half.resize(half.size() / 2);
    const std::string broken = WriteFile(dir, "half.png", half);
    EXPECT_EQ(Import({broken, dir + "/other/out.bmp"}).exit_code, 1);
    EXPECT_FALSE(fs::exists(dir + "/other"));
    // A file on the way is refused.
    WriteFile(dir + "/new", "file", {});
    // "file" is a regular file in the middle of the path, so the folder "made" cannot be created
    // below it.
    const RunResult below = Import({in, dir + "/new/file/made/out.bmp"});
    EXPECT_EQ(below.exit_code, 1);
    EXPECT_NE(below.err.find("cannot write: Not a directory"), std::string::npos) << below.err;
    // A name too long fails only at the rename: the folders made for it go again.
    const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    const RunResult too_long = Import({in, dir + "/new/made/more/" + std::string(size_t(longest) + 1, 'a')});
    EXPECT_EQ(too_long.exit_code, 1);
    EXPECT_NE(too_long.err.find("File name too long"), std::string::npos) << too_long.err;
    // "made" and "more" are gone, while "deeper" and "file", which were there before, remain: only
    // the folders of the failed run may be removed.
    EXPECT_EQ(Entries(dir + "/new"), (std::set<std::string>{"deeper", "file"}));
}

struct SignalCase {
    const char* name;
    // The importer has to make a system call of exactly this name. Otherwise no signal comes, and
    // the expected status is not reached.
    const char* call;    // the system call that strace makes the signal come in
    const char* signal;  // as strace names it
    // 128 plus the number of the signal: 130 for INT (2) and 143 for TERM (15).
    int status;          // as the shell gives it
    bool replaced;       // OUT is the new file, else as it was
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ImportInterrupted : public ImportOut, public testing::WithParamInterface<SignalCase> {};

// OUT whole and new, or as it was; the status says the signal, and stderr
// what it left.
TEST_P(ImportInterrupted, LeavesOutAsItWasOrSaysItWasWritten) {
    const SignalCase& c = GetParam();
    // Tracing may be forbidden, as in some containers; then the test is skipped rather than
    // failed.
    if (Shell("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot trace here";
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    const std::string out = WriteFile(dir, "out.bmp", old);
    const std::string call = c.call;
    std::string said;
    // strace sends the signal at the chosen call, and its own trace goes to /dev/null so as not to
    // mix with the importer's message. It ends the way the traced program ended, and echo puts
    // that status on the last line, where the test looks for it.
    Shell("{ strace -o /dev/null -e trace=" + call + " -e inject=" + call + ":signal=" + c.signal + " '" +
              BinDir() + "/vgalab-import' '" + in + "' '" + out + "'; echo \"status $?\"; }",
          &said);
    // The shell may add a line of its own ("Terminated").
    EXPECT_TRUE(said.ends_with("status " + std::to_string(c.status) + "\n")) << said;
    if (c.replaced) {
        EXPECT_TRUE(said.starts_with("vgalab-import: " + out + ": written before the signal was taken\n")) << said;
        EXPECT_EQ(ReadFile(out).size(), 65078u);
    } else {
        // If OUT was not replaced, the importer has to end without a message.
        EXPECT_EQ(said.find("vgalab-import"), std::string::npos) << said;
        EXPECT_EQ(ReadFile(out), old);
    }
    // In both outcomes the temporary file must be gone.
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"in.png", "out.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ImportInterrupted,
    testing::Values(
        // The file is on the disk, not yet renamed: it is abandoned.
        SignalCase{.name = "ctrl_c_before_the_rename", .call = "fsync", .signal = "INT", .status = 130,
                   .replaced = false},
        SignalCase{.name = "ctrl_c_during_the_rename", .call = "rename", .signal = "INT", .status = 130,
                   .replaced = true},
        SignalCase{.name = "sigterm_during_the_rename", .call = "rename", .signal = "TERM", .status = 143,
                   .replaced = true}),
    [](const testing::TestParamInfo<SignalCase>& param_info) { return std::string(param_info.param.name); });

// A white disc on grey, its diameter 0.8 of the shorter side.
std::string DiscPicture(const std::string& dir, int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // For 640 x 480 this is 192, a disc 384 pixels across.
    const double radius = 0.4 * std::min(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Measured from the middle of the pixel to the middle of the picture, so the disc is
            // symmetric for even sizes too.
            const double dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
            bytes.append(3, dx * dx + dy * dy <= radius * radius ? char(255) : char(100));
        }
    }
    WriteFile(dir, "disc.ppm", {bytes.begin(), bytes.end()});
    Pillow("convert", dir + "/disc.ppm", dir + "/disc.png");
    return dir + "/disc.png";
}

// A picture, the options and the shape its output must have. The pixel shape is used only for
// measuring: it is not passed to the importer, which has to arrive at it from form, size and
// options.
struct AspectCase {
    const char* name;
    std::vector<std::string> options;
    int width, height;          // of the picture
    int out_width, out_height;  // of the file
    int pixel_width, pixel_height;  // the shape of a pixel on the screen the file is for
};

void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.name; }

class ImportAspect : public testing::TestWithParam<AspectCase> {};

// Shown with its pixels' shape, the disc is as wide as it is high.
TEST_P(ImportAspect, ACircleStaysRoundOnTheScreen) {
    const AspectCase& c = GetParam();
    const std::string dir = TempDir();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {DiscPicture(dir, c.width, c.height), dir + "/out.bmp"});
    const RunResult run = Import(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Rgb got = PillowDecode(dir + "/out.bmp");
    ASSERT_EQ(got.width, c.out_width);
    ASSERT_EQ(got.height, c.out_height);
    // The disc's extent across and down, in pixels half bright or more.
    int left = got.width, right = -1, top = got.height, bottom = -1;
    // The limits start beyond the opposite edges, so the first bright pixel sets all four.
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            // 178 is the middle between the grey of 100 and the white of 255, rounded up. The
            // black bars fall below it as well.
            if (got.At(x, y)[1] < 178) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // Both ends are included, hence the + 1. For 640 x 480 in 320 x 200 the disc is 192 columns by
    // 160 rows, and 192 x 5 = 160 x 6 = 960.
    const double across = double(right - left + 1) * c.pixel_width, down = double(bottom - top + 1) * c.pixel_height;
    EXPECT_NEAR(across / down, 1.0, 0.02) << right - left + 1 << " x " << bottom - top + 1 << " pixels";
}

// A size counts as larger than 320 x 200 if only one side exceeds it: 320 x 240 is expected with
// square pixels, while 240 x 160 keeps the shape of 5 by 6.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ImportAspect,
    testing::Values(
        AspectCase{.name = "fixed_4_3", .options = {}, .width = 640, .height = 480, .out_width = 320,
                   .out_height = 200, .pixel_width = 5, .pixel_height = 6},
        AspectCase{.name = "fixed_square_picture", .options = {}, .width = 400, .height = 400, .out_width = 320,
                   .out_height = 200, .pixel_width = 5, .pixel_height = 6},
        // Cover cuts the sides off; the disc is whole.
        AspectCase{.name = "fixed_cover", .options = {"--fit", "cover"}, .width = 600, .height = 400,
                   .out_width = 320, .out_height = 200, .pixel_width = 5, .pixel_height = 6},
        AspectCase{.name = "form8bit_default_size", .options = {"--form", "8bit"}, .width = 640, .height = 480,
                   .out_width = 320, .out_height = 200, .pixel_width = 5, .pixel_height = 6},
        AspectCase{.name = "size_240x160", .options = {"--form", "24bit", "--size", "240x160"}, .width = 640,
                   .height = 480, .out_width = 240, .out_height = 160, .pixel_width = 5, .pixel_height = 6},
        AspectCase{.name = "size_240x160_cover", .options = {"--form", "rle8", "--size", "240x160", "--fit", "cover"},
                   .width = 500, .height = 300, .out_width = 240, .out_height = 160, .pixel_width = 5,
                   .pixel_height = 6},
        // Only the 640 x 480 screen shows a larger picture: its pixels are square.
        AspectCase{.name = "size_640x480", .options = {"--form", "8bit", "--size", "640x480"}, .width = 400,
                   .height = 400, .out_width = 640, .out_height = 480, .pixel_width = 1, .pixel_height = 1},
        AspectCase{.name = "size_320x240", .options = {"--form", "24bit", "--size", "320x240"}, .width = 400,
                   .height = 300, .out_width = 320, .out_height = 240, .pixel_width = 1, .pixel_height = 1},
        AspectCase{.name = "square_pixels", .options = {"--square-pixels", "--form", "24bit", "--size", "240x160"},
                   .width = 640, .height = 480, .out_width = 240, .out_height = 160, .pixel_width = 1,
                   .pixel_height = 1},
        AspectCase{.name = "square_pixels_fixed", .options = {"--square-pixels"}, .width = 640, .height = 480,
                   .out_width = 320, .out_height = 200, .pixel_width = 1, .pixel_height = 1}),
    [](const testing::TestParamInfo<AspectCase>& param_info) { return std::string(param_info.param.name); });

// A 4:3 photo fills the 320 x 200 frame: no bars.
TEST(ImportAspect, A4To3PhotoFillsTheFixedFrame) {
    const std::string dir = TempDir();
    ASSERT_EQ(Import({DiscPicture(dir, 640, 480), dir + "/out.bmp"}).exit_code, 0);
    const Rgb got = PillowDecode(dir + "/out.bmp");
    // The four corners and the middle of the left edge. A bar on any side would make at least one
    // of them 0 instead of the grey of 100.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {319, 0}, {0, 199}, {319, 199}, {0, 100}}) {
        EXPECT_NEAR(got.At(x, y)[0], 100, 3) << x << "," << y;
    }
}

// A bright picture with no black in it: yellow to green, 500 x 400 (it fills
// 240 x 160 of pixels 5 wide and 6 high, no bars).
std::string BrightPicture(const std::string& dir) {
    std::string bytes = "P6\n500 400\n255\n";
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 500; ++x) {
            // Red falls from 255 to 56, green rises from 200 to 254 and blue stays below 64. With
            // green at 200 or more, black in the file can come only from the importer.
            bytes += char(255 - x * 200 / 500);
            bytes += char(200 + y * 55 / 400);
            bytes += char((x + y) % 64);
        }
    }
    WriteFile(dir, "bright.ppm", {bytes.begin(), bytes.end()});
    Pillow("convert", dir + "/bright.ppm", dir + "/bright.png");
    return dir + "/bright.png";
}

// The mask drops the reserved fourth byte, so the value is red, green and blue from high to low,
// and 0 is black.
uint32_t PaletteEntry(const std::vector<uint8_t>& file, size_t i) { return Le32(file, 54 + 4 * i) & 0xFFFFFF; }

class ImportEntryZero : public testing::TestWithParam<const char*> {};

// The viewers fill the screen around the picture with entry 0.
TEST_P(ImportEntryZero, IsBlackSoTheScreenAroundThePictureIsBlack) {
    const std::string dir = TempDir();
    const std::string in = BrightPicture(dir);
    const std::string form = GetParam();
    std::vector<std::string> args{"--form", form};
    // The fixed layout has its one size and does not take this option.
    if (form != "fixed") args.insert(args.end(), {"--size", "240x160"});
    fs::create_directories(dir + "/run");
    // Both viewers run below are given no argument and have this file in their working folder.
    args.insert(args.end(), {in, dir + "/run/ICE2.BMP"});
    const RunResult run = Import(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> file = ReadFile(dir + "/run/ICE2.BMP");
    EXPECT_EQ(PaletteEntry(file, 0), 0u);
    if (form == "fixed") return;  // it fills the 320 x 200 screen
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.working_dir = dir + "/run";
    const RunResult shown = RunProgram(form == "rle8" ? "bmprle8" : "bmp256", {}, options);
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    ASSERT_FALSE(shown.Shots().empty());
    const pc::Picture shot = LoadShot(shown.Shots()[0]);
    // The picture takes columns 40 to 279 and rows 20 to 179. Two points are opposite corners of
    // the screen; (39, 100) and (160, 19) lie directly beside the picture's left and top edges.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {319, 199}, {39, 100}, {160, 19}}) {
        const uint8_t index = shot.pixels[size_t(y) * 320 + size_t(x)];
        EXPECT_EQ(shot.palette[index][0] | shot.palette[index][1] | shot.palette[index][2], 0) << x << "," << y;
    }
    // The picture itself is bright: black only around it.
    const uint8_t middle = shot.pixels[100 * 320 + 160];
    // Green is 200 or more in the whole source, so 150 leaves room for scaling and the palette.
    EXPECT_GT(shot.palette[middle][1], 150);
}

INSTANTIATE_TEST_SUITE_P(Forms, ImportEntryZero, testing::Values("fixed", "8bit", "rle8"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                             return std::string("form") + param_info.param;
                         });

// The counterpart to the test above: with --dark0 entry 0 is not an added black but the picture's
// own darkest colour.
TEST(ImportEntryZero, IsTheDarkestColourWithDark0) {
    const std::string dir = TempDir();
    ASSERT_EQ(Import({"--dark0", "--form", "8bit", "--size", "240x160", BrightPicture(dir), dir + "/out.bmp"})
                  .exit_code,
              0);
    const std::vector<uint8_t> file = ReadFile(dir + "/out.bmp");
    auto luminance = [&file](size_t i) {
        return 299 * file[54 + 4 * i + 2] + 587 * file[54 + 4 * i + 1] + 114 * file[54 + 4 * i];
    };
    EXPECT_NE(PaletteEntry(file, 0), 0u);  // the picture has no black, and no bars here
    // Runs over the entries the header counts, used by pixels or not, so black filling within that
    // count would fail here.
    for (size_t i = 1; i < Le32(file, 46); ++i) EXPECT_LE(luminance(0), luminance(i)) << i;
}

}  // namespace
}  // namespace vgalab_test
