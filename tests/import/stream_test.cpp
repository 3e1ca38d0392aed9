// The readers in-process on streams from a pipe: how much of a stream they
// take before they refuse it, and the memory it costs.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "import/picture.h"

namespace vgalab_test {
namespace {

using namespace picture_import;

// What a reader took of a stream: as much as was written into the pipe when
// the reader had gone, give or take what the pipe held.
struct PipeRead {
    ReadResult result;
    size_t written = 0;
};

PipeRead ReadThroughAPipe(const std::vector<uint8_t>& stream, const ReadLimits& limits = {}) {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe(ends), 0);
    PipeRead read;
    std::thread writer([&stream, &read, in = ends[1]] {
        // SIGPIPE held here: a write once the reader is gone fails with EPIPE.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        while (read.written < stream.size()) {
            const ssize_t wrote =
                ::write(in, stream.data() + read.written, std::min<size_t>(stream.size() - read.written, 65536));
            if (wrote <= 0) break;
            read.written += size_t(wrote);
        }
        ::close(in);
        const timespec now{};
        ::sigtimedwait(&pipe_signal, nullptr, &now);
    });
    Picture picture;
    read.result = ReadPicture("/dev/fd/" + std::to_string(ends[0]), &picture, {}, limits);
    ::close(ends[0]);
    writer.join();
    return read;
}

constexpr size_t kPipeSlack = 256 * 1024;  // the pipe's buffer and a write of the writer's, and more

void AppendPngChunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& data) {
    for (int shift = 24; shift >= 0; shift -= 8) png->push_back(uint8_t(data.size() >> shift));
    const size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    const uLong crc = crc32(0, png->data() + start, uInt(png->size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) png->push_back(uint8_t(crc >> shift));
}

// A black 16 x 16 RGB picture whose image data, one zlib stream, goes on
// with EXTRA random bytes past the rows: Adam7's passes hold 2 x 2, 2 x 2,
// 4 x 2, 4 x 4, 8 x 4, 8 x 8 and 16 x 8 pixels.
std::vector<uint8_t> PngWithDataPastItsRows(bool interlaced, size_t extra) {
    const std::vector<std::pair<int, int>> passes =
        interlaced ? std::vector<std::pair<int, int>>{{2, 2}, {2, 2}, {4, 2}, {4, 4}, {8, 4}, {8, 8}, {16, 8}}
                   : std::vector<std::pair<int, int>>{{16, 16}};
    std::vector<uint8_t> raw;
    for (const auto& [columns, rows] : passes) raw.resize(raw.size() + size_t(rows) * (1 + size_t(columns) * 3), 0);
    std::mt19937 random(7);
    for (size_t i = 0; i < extra; ++i) raw.push_back(uint8_t(random()));
    std::vector<uint8_t> compressed(compressBound(uLong(raw.size())));
    uLongf size = compressed.size();
    EXPECT_EQ(compress(compressed.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    compressed.resize(size);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendPngChunk(&png, "IHDR", {0, 0, 0, 16, 0, 0, 0, 16, 8, 2, 0, 0, uint8_t(interlaced ? 1 : 0)});
    AppendPngChunk(&png, "IDAT", compressed);
    AppendPngChunk(&png, "IEND", {});
    return png;
}

struct PastRowsCase {
    const char* name;
    bool interlaced;
    size_t extra;  // bytes past the rows, before compression
    bool read;
};

class PngDataPastItsRows : public testing::TestWithParam<PastRowsCase> {};

// libpng inflates what follows the rows to reach the stream's end: a few
// bytes of it are let by, megabytes refused as soon as the bound is read.
TEST_P(PngDataPastItsRows, IsReadUpToABound) {
    const PastRowsCase& c = GetParam();
    const std::vector<uint8_t> png = PngWithDataPastItsRows(c.interlaced, c.extra);
    const PipeRead read = ReadThroughAPipe(png);
    if (c.read) {
        EXPECT_EQ(read.result.status, ReadStatus::kRead) << read.result.reason;
        return;
    }
    EXPECT_EQ(read.result.status, ReadStatus::kBadPicture);
    EXPECT_EQ(read.result.reason, "the PNG's image data goes on for more than 64 KiB past its last row");
    EXPECT_LT(read.written, kMaxPngBytesPastPixels + kPipeSlack) << "of " << png.size();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PngDataPastItsRows,
    testing::Values(PastRowsCase{.name = "a_little", .interlaced = false, .extra = 1000, .read = true},
                    PastRowsCase{.name = "a_little_interlaced", .interlaced = true, .extra = 1000, .read = true},
                    PastRowsCase{.name = "megabytes", .interlaced = false, .extra = 4 << 20, .read = false},
                    PastRowsCase{.name = "megabytes_interlaced", .interlaced = true, .extra = 4 << 20, .read = false}),
    [](const testing::TestParamInfo<PastRowsCase>& param_info) { return std::string(param_info.param.name); });

long PeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A JPEG on a pipe is read whole before decoding: reading stops at the
// limit, and costs the bytes read, not a copy of them as well.
TEST(JpegThroughAPipe, IsRefusedAtTheLimitWithinItsMemory) {
    constexpr size_t kLimit = size_t{32} << 20;
    std::vector<uint8_t> stream(kLimit + (size_t{16} << 20), 0);
    stream[0] = 0xFF, stream[1] = 0xD8, stream[2] = 0xFF, stream[3] = 0xE0;
    const long before = PeakKiB();
    const PipeRead read = ReadThroughAPipe(stream, ReadLimits{.jpeg_file_bytes = kLimit});
    EXPECT_EQ(read.result.status, ReadStatus::kBadPicture);
    EXPECT_EQ(read.result.reason, "the JPEG file is larger than 32 MiB");
    EXPECT_LT(read.written, kLimit + kPipeSlack);
    // The process's peak before held the stream already; the read adds the
    // limit and a sanitizer's shadow of it, well below the twice the limit
    // of a block grown by copying.
    EXPECT_LT(PeakKiB() - before, long(kLimit + kLimit / 2) / 1024);
}

}  // namespace
}  // namespace vgalab_test
