// The importer on JPEG files made here with libjpeg: corrupt data refused as
// libjpeg itself judges it, and progressive files of any number of scans
// decoded or refused within bounded work.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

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

struct JpegSpec {
    int width = 96, height = 64;
    int components = 3;
    bool progressive = false;     // libjpeg's own progression
    std::vector<Scan> scans;      // else this script (progressive when any band is not 0..63)
    bool flat = false;            // one grey: scans of hardly any data
};

JpegSpec Spec(int width, int height) {
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    return spec;
}

// A picture of gradients and fine stripes, so that every scan has data.
std::vector<uint8_t> EncodeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = JDIMENSION(spec.width);
    cinfo.image_height = JDIMENSION(spec.height);
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    std::vector<jpeg_scan_info> script;
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    for (const Scan& s : spec.scans) {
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
    std::vector<uint8_t> row(size_t(spec.width) * size_t(spec.components));
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            for (int c = 0; c < spec.components; ++c) {
                const int v = spec.flat ? 128 : (x * 255 / spec.width + y * 3 * (c + 1) + (x / 2 + y) % 3 * 40) % 256;
                row[size_t(x) * size_t(spec.components) + size_t(c)] = uint8_t(v);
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

// libjpeg's own judgment, the importer aside: whether a whole decode warns
// of corrupt data or stops with an error. Its two notes on markers it does
// not know are no fault of the picture's data.
bool LibjpegComplains(const std::vector<uint8_t>& bytes) {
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
    std::vector<uint8_t> b = EncodeJpeg(Spec(240, 160));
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
        JpegSpec spec = Spec(120, 80);
        spec.progressive = progressive;
        const std::vector<uint8_t> whole = EncodeJpeg(spec);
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
    JpegSpec spec = Spec(96, 64);
    spec.scans = {Scan{.components = {0}}, Scan{.components = {1}}, Scan{.components = {2}}};
    const std::vector<uint8_t> whole = EncodeJpeg(spec);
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

}  // namespace
}  // namespace vgalab_test
