// The importer on JPEG files made here with libjpeg: corrupt data refused as
// libjpeg itself judges it, and progressive files of any number of scans
// decoded or refused within bounded work.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <unistd.h>

#include <random>
#include <set>

#include <gtest/gtest.h>

#include "tests/import/tools.h"

namespace vgalab_test {
namespace {

// One scan of a script: the components (indices), the band Ss..Se and the
// successive-approximation bits Ah, Al.
struct Scan {
    std::vector<int> components;
    int ss = 0, se = 63, ah = 0, al = 0;
};

struct JpegRecipe {
    int width = 96, height = 64;
    int components = 3;
    bool progressive = false;     // libjpeg's own progression
    std::vector<Scan> scans;      // else this script (progressive when any band is not 0..63)
    bool flat = false;            // one grey: scans of hardly any data
};

JpegRecipe Recipe(int width, int height) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    return recipe;
}

// A picture of gradients and fine stripes, so that every scan has data.
std::vector<uint8_t> EncodeJpeg(const JpegRecipe& recipe) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = JDIMENSION(recipe.width);
    cinfo.image_height = JDIMENSION(recipe.height);
    cinfo.input_components = recipe.components;
    cinfo.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    std::vector<jpeg_scan_info> script;
    if (recipe.progressive) jpeg_simple_progression(&cinfo);
    for (const Scan& s : recipe.scans) {
        jpeg_scan_info info{};
        info.comps_in_scan = int(s.components.size());
        for (size_t i = 0; i < s.components.size(); ++i) info.component_index[i] = s.components[i];
        info.Ss = s.ss;
        info.Se = s.se;
        info.Ah = s.ah;
        info.Al = s.al;
        script.push_back(info);
    }
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = int(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(recipe.width) * size_t(recipe.components));
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            for (int c = 0; c < recipe.components; ++c) {
                const int v = recipe.flat ? 128 : (x * 255 / recipe.width + y * 3 * (c + 1) + (x / 2 + y) % 3 * 40) % 256;
                row[size_t(x) * size_t(recipe.components) + size_t(c)] = uint8_t(v);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(memory, memory + size);
    std::free(memory);
    return bytes;
}

// Where each scan lies: from its SOS marker to the marker after its data.
std::vector<std::pair<size_t, size_t>> ScansOf(const std::vector<uint8_t>& b) {
    std::vector<std::pair<size_t, size_t>> scans;
    for (size_t i = 2; i + 3 < b.size();) {
        if (b[i] != 0xFF || b[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        const int marker = b[i + 1];
        if (marker == 0xD9) break;
        const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
        if (marker != 0xDA) {
            i += 2 + length;
            continue;
        }
        size_t end = i + 2 + length;
        // Entropy-coded data ends at a marker other than a stuffed zero or a restart.
        while (end + 1 < b.size() && !(b[end] == 0xFF && b[end + 1] != 0 && (b[end + 1] < 0xD0 || b[end + 1] > 0xD7))) {
            ++end;
        }
        scans.emplace_back(i, end);
        i = end;
    }
    return scans;
}

// The file with scans FIRST to LAST written TIMES more after themselves.
std::vector<uint8_t> WithScansRepeated(const std::vector<uint8_t>& bytes, size_t first, size_t last, int times) {
    const auto scans = ScansOf(bytes);
    const size_t from = scans.at(first).first, to = scans.at(last).second;
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long(to));
    for (int t = 0; t < times; ++t) out.insert(out.end(), bytes.begin() + long(from), bytes.begin() + long(to));
    out.insert(out.end(), bytes.begin() + long(to), bytes.end());
    return out;
}

// libjpeg's own judgment, the importer aside: whether a whole decode warns
// of corrupt data or stops with an error. Its two notes on markers it does
// not know are no fault of the picture's data.
bool LibjpegComplains(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* rgb = nullptr) {
    struct Errors {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
        bool complained = false;
    } errors;
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr c) {
        auto* e = reinterpret_cast<Errors*>(c->err);
        e->complained = true;
        std::longjmp(e->jump, 1);
    };
    errors.manager.emit_message = [](j_common_ptr c, int level) {
        const int code = c->err->msg_code;
        if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM) {
            reinterpret_cast<Errors*>(c->err)->complained = true;
        }
    };
    jpeg_create_decompress(&cinfo);
    std::vector<uint8_t> row;
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
            for (size_t x = 0; rgb && x < cinfo.output_width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    rgb->push_back(row[x * size_t(cinfo.output_components) + size_t(cinfo.output_components == 3 ? c : 0)]);
                }
            }
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return errors.complained;
}

RunResult ImportBytes(const std::vector<uint8_t>& bytes, const std::vector<std::string>& options = {}) {
    const std::string dir = TempDir();
    std::vector<std::string> args = options;
    args.push_back(WriteFile(dir, "in.jpg", bytes));
    args.push_back(dir + "/out.bmp");
    return Import(args);
}

struct CorruptCase {
    const char* name;
    const char* reason;  // after "corrupt JPEG: " or "truncated JPEG: "
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Corrupted(const std::string& name) {
    std::vector<uint8_t> b = EncodeJpeg(Recipe(240, 160));
    const auto [scan, scan_end] = ScansOf(b).at(0);
    if (name == "cut_short_ending_in_eoi") {
        b.resize(scan + (scan_end - scan) / 4);
        b.insert(b.end(), {0xFF, 0xD9});
    } else if (name == "frame_taller_than_its_data") {
        for (size_t i = 2; i + 8 < b.size(); ++i) {
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
                b[i + 5] = 200 >> 8;
                b[i + 6] = 200 & 0xFF;
                break;
            }
        }
    } else if (name == "extraneous_bytes_before_a_marker") {
        const uint8_t junk[] = {1, 2, 3, 4};
        b.insert(b.begin() + long(scan), std::begin(junk), std::end(junk));
    } else if (name == "bad_huffman_code") {
        // Sixteen one bits and more are no code of any table. Near the end of
        // the data, where libjpeg-turbo leaves its fast path that takes such a
        // code for 0 without a word.
        const uint8_t ones[] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
        b.insert(b.begin() + long(scan_end - 40), std::begin(ones), std::end(ones));
    } else if (name == "cut_short") {
        b.resize(scan + (scan_end - scan) / 2);
    }
    return b;
}

class ImportJpegCorrupt : public testing::TestWithParam<CorruptCase> {};

TEST_P(ImportJpegCorrupt, IsRefusedWithLibjpegsReason) {
    const std::vector<uint8_t> bytes = Corrupted(GetParam().name);
    ASSERT_TRUE(LibjpegComplains(bytes));
    const RunResult run = ImportBytes(bytes);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportJpegCorrupt,
    testing::Values(
        CorruptCase{.name = "cut_short_ending_in_eoi", .reason = ": corrupt JPEG: premature end of data segment\n"},
        CorruptCase{.name = "frame_taller_than_its_data", .reason = ": corrupt JPEG: premature end of data segment\n"},
        CorruptCase{.name = "extraneous_bytes_before_a_marker", .reason = ": corrupt JPEG: 4 extraneous bytes before marker"},
        CorruptCase{.name = "bad_huffman_code", .reason = ": corrupt JPEG: bad Huffman code\n"},
        CorruptCase{.name = "cut_short", .reason = ": truncated JPEG: premature end of JPEG file\n"}),
    [](const testing::TestParamInfo<CorruptCase>& param_info) { return std::string(param_info.param.name); });

// Random bytes of the scans changed, baseline and progressive: whatever
// libjpeg complains of is refused, the rest imports.
TEST(ImportJpeg, MutatedFilesAreRefusedExactlyWhenLibjpegComplains) {
    std::mt19937 random(2024);
    int complained = 0, clean = 0;
    for (const bool progressive : {false, true}) {
        JpegRecipe recipe = Recipe(120, 80);
        recipe.progressive = progressive;
        const std::vector<uint8_t> whole = EncodeJpeg(recipe);
        const auto scans = ScansOf(whole);
        const size_t data_from = scans.front().first, data_to = scans.back().second;
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> bytes = whole;
            const int changes = 1 + int(random() % 4);
            for (int k = 0; k < changes; ++k) {
                bytes[data_from + random() % (data_to - data_from)] = uint8_t(random());
            }
            const bool complains = LibjpegComplains(bytes);
            (complains ? complained : clean) += 1;
            const RunResult run = ImportBytes(bytes);
            EXPECT_EQ(run.exit_code, complains ? 1 : 0) << (progressive ? "progressive" : "baseline") << " round "
                                                        << round << ": " << run.err;
        }
    }
    // Both kinds of outcome were met.
    EXPECT_GT(complained, 5);
    EXPECT_GT(clean, 1);
}

// A file of several scans that ends, with its EOI, before the scan of a
// component: libjpeg says nothing and leaves that component flat.
TEST(ImportJpeg, AComponentThatNoScanHoldsIsRefused) {
    JpegRecipe recipe = Recipe(96, 64);
    recipe.scans = {Scan{.components = {0}}, Scan{.components = {1}}, Scan{.components = {2}}};
    const std::vector<uint8_t> whole = EncodeJpeg(recipe);
    ASSERT_EQ(ImportBytes(whole).exit_code, 0);
    const auto scans = ScansOf(whole);
    ASSERT_EQ(scans.size(), 3u);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(scans[2].first));
    cut.insert(cut.end(), {0xFF, 0xD9});
    ASSERT_FALSE(LibjpegComplains(cut));
    const RunResult run = ImportBytes(cut);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(": corrupt JPEG: no scan holds component 3\n"), std::string::npos) << run.err;
}

// Scan scripts as encoders write them come through as libjpeg decodes them.
TEST(ImportJpeg, ProgressiveFilesComeThroughAsLibjpegDecodesThem) {
    std::vector<JpegRecipe> recipes;
    JpegRecipe recipe = Recipe(120, 80);
    recipe.progressive = true;  // libjpeg's script: 10 scans
    recipes.push_back(recipe);
    recipe.components = 1;      // 6 scans
    recipes.push_back(recipe);
    // A scan for each coefficient: 64 scans.
    recipe.progressive = false;
    recipe.scans = {Scan{.components = {0}, .se = 0}};
    for (int k = 1; k < 64; ++k) recipe.scans.push_back(Scan{.components = {0}, .ss = k, .se = k});
    recipes.push_back(recipe);
    for (const JpegRecipe& each : recipes) {
        const std::vector<uint8_t> bytes = EncodeJpeg(each);
        std::vector<uint8_t> decoded;
        ASSERT_FALSE(LibjpegComplains(bytes, &decoded));
        const std::string dir = TempDir();
        const RunResult run = Import({"--form", "24bit", "--size", "120x80", "--fit", "stretch",
                                      WriteFile(dir, "in.jpg", bytes), dir + "/out.bmp"});
        ASSERT_EQ(run.exit_code, 0) << ScansOf(bytes).size() << " scans: " << run.err;
        EXPECT_EQ(PillowDecode(dir + "/out.bmp").pixels, decoded) << ScansOf(bytes).size() << " scans";
    }
}

struct ScansCase {
    const char* name;
    int side;          // of a flat grey square
    bool refinement;   // the script repeats an AC scan and its refinement, else one AC scan
    int times;
    const char* reason;
};

void PrintTo(const ScansCase& c, std::ostream* os) { *os << c.name; }

class ImportJpegScans : public testing::TestWithParam<ScansCase> {};

// Scans that libjpeg takes without a warning, repeated: the decode is
// stopped once it is more work than a large photo's, or has too many scans.
TEST_P(ImportJpegScans, BeyondTheLimitsAreRefused) {
    const ScansCase& c = GetParam();
    JpegRecipe recipe = Recipe(c.side, c.side);
    recipe.components = 1;
    recipe.flat = true;
    recipe.scans = {Scan{.components = {0}, .se = 0}};
    if (c.refinement) {
        recipe.scans.push_back(Scan{.components = {0}, .ss = 1, .se = 63, .ah = 0, .al = 1});
        recipe.scans.push_back(Scan{.components = {0}, .ss = 1, .se = 63, .ah = 1, .al = 0});
    } else {
        recipe.scans.push_back(Scan{.components = {0}, .ss = 1, .se = 63});
    }
    const std::vector<uint8_t> bytes = WithScansRepeated(EncodeJpeg(recipe), 1, recipe.scans.size() - 1, c.times);
    ASSERT_FALSE(LibjpegComplains(WithScansRepeated(EncodeJpeg(recipe), 1, recipe.scans.size() - 1, 2)));
    const RunResult run = ImportBytes(bytes);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // Far fewer of the same import.
    EXPECT_EQ(ImportBytes(WithScansRepeated(EncodeJpeg(recipe), 1, recipe.scans.size() - 1, 20)).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportJpegScans,
    testing::Values(
        // 65 536 blocks a scan, 200 times a scan of them and one refining them.
        ScansCase{.name = "refinements_of_a_large_picture", .side = 2048, .refinement = true, .times = 200,
                  .reason = ": decoding the JPEG is too much work"},
        ScansCase{.name = "scans_of_a_large_picture", .side = 2048, .refinement = false, .times = 800,
                  .reason = ": decoding the JPEG is too much work"},
        ScansCase{.name = "scans_of_a_small_picture", .side = 16, .refinement = false, .times = 1000,
                  .reason = ": the JPEG has more than 1000 scans\n"}),
    [](const testing::TestParamInfo<ScansCase>& param_info) { return std::string(param_info.param.name); });

// The smallest scan of libjpeg's script written again: libjpeg warns.
TEST(ImportJpeg, ARepeatedScanOfLibjpegsScriptIsRefusedAsCorrupt) {
    JpegRecipe recipe = Recipe(256, 256);
    recipe.progressive = true;
    const std::vector<uint8_t> whole = EncodeJpeg(recipe);
    const auto scans = ScansOf(whole);
    size_t smallest = 0;
    for (size_t i = 1; i < scans.size(); ++i) {
        if (scans[i].second - scans[i].first < scans[smallest].second - scans[smallest].first) smallest = i;
    }
    const RunResult run = ImportBytes(WithScansRepeated(whole, smallest, smallest, 2000));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(": corrupt JPEG: inconsistent progression sequence"), std::string::npos) << run.err;
}

TEST(ImportJpeg, AFileAbove256MiBIsRefused) {
    const std::string dir = TempDir();
    const std::string in = WriteFile(dir, "big.jpg", {0xFF, 0xD8, 0xFF, 0xE0});
    ASSERT_EQ(::truncate(in.c_str(), off_t{257} << 20), 0);  // sparse: nothing of it is on the disk
    const RunResult run = Import({in, dir + "/out.bmp"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(": the JPEG file is larger than 256 MiB\n"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vgalab_test
