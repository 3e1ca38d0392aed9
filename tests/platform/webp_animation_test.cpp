// The animation file as written frame by frame: its bytes where a reader
// looks for them, parts blended where they are transparent, a single frame
// as a still picture, and the size a WebP file can have.
#include "platform/outputs/webp_animation.h"

#include <fcntl.h>
#include <unistd.h>
#include <webp/demux.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {
namespace {

// Assembles a little-endian number and checks no bounds, so the caller makes sure that at + 4
// bytes exist. The top byte is widened before its shift: promoted only to int, a value of 0x80 or
// more would reach the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint32_t Le24(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16); }
std::string Tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// One flat grey rectangle placed on a 64 by 48 canvas for 40 ms. A failed encode is reported with
// EXPECT because gtest's ASSERT can't be used in a function that returns a value; the frame is
// then returned all the same.
pc::AnimationFrame Frame(pc::AnimationFrame::Kind kind, int x, int y, int w, int h, uint8_t grey) {
    pc::AnimationFrame f;
    f.kind = kind;
    f.x = x;
    f.y = y;
    f.canvas_w = 64;
    f.canvas_h = 48;
    f.picture_w = 64;
    f.picture_h = 48;
    f.duration_ms = 40;
    std::string error;
    const std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, grey);
    EXPECT_TRUE(pc::EncodeLosslessRgb(rgb.data(), w * 3, w, h, &f.webp, &error)) << error;
    return f;
}

// Gives each test a freshly truncated file. The writer works through the descriptor, while the
// tests read the result back by path.
class AnimationFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = TempDir() + "/anim.webp";
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }
    std::string path_;
    int fd_ = -1;
};

TEST_F(AnimationFile, ChunksWhereAReaderLooks) {
    pc::AnimationWriter writer(fd_);
    std::string error;
    ASSERT_TRUE(writer.Add(Frame(pc::AnimationFrame::Kind::Whole, 0, 0, 64, 48, 10), &error)) << error;
    ASSERT_TRUE(writer.Add(Frame(pc::AnimationFrame::Kind::Part, 6, 4, 9, 5, 200), &error)) << error;
    ASSERT_TRUE(writer.Finish(&error)) << error;
    const std::vector<uint8_t> b = ReadFile(path_);
    // The fixed start is 12 bytes of RIFF header, 18 of VP8X and 14 of ANIM, 44 in all; 24 more
    // reach through the first ANMF header. The reads at fixed places below rely on this.
    ASSERT_GT(b.size(), 44u + 24);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    // A RIFF size leaves out the tag and the size field themselves, 8 bytes.
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Tag(b, 8), "WEBP");
    EXPECT_EQ(Tag(b, 12), "VP8X");
    EXPECT_EQ(b[20], 0x02) << "animation, no alpha";
    EXPECT_EQ(Le24(b, 24), 63u);
    EXPECT_EQ(Le24(b, 27), 47u);
    EXPECT_EQ(Tag(b, 30), "ANIM");
    EXPECT_EQ(Le32(b, 38), 0xFF000000u) << "opaque black";
    EXPECT_EQ(b[42] | (b[43] << 8), 0) << "loops for ever";
    size_t at = 44;
    // Offsets are stored halved, so a part has to start at even coordinates: 6, 4 becomes 3, 2,
    // and its 9 by 5 size becomes 8, 4.
    const uint32_t want[2][5] = {{0, 0, 63, 47, 40}, {3, 2, 8, 4, 40}};  // x / 2, y / 2, w - 1, h - 1, ms
    for (const auto& w : want) {
        ASSERT_LE(at + 24, b.size());
        EXPECT_EQ(Tag(b, at), "ANMF");
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Le24(b, at + 8 + 3 * i), w[i]) << "field " << i;
        EXPECT_EQ(b[at + 23], 0x02) << "no blending, no disposal";
        EXPECT_EQ(Tag(b, at + 24), "VP8L");
        // The chunk size leaves out its own 8-byte header. No pad byte is added, since 16 header
        // bytes and a padded picture chunk make an even payload.
        at += 8 + Le32(b, at + 4);
    }
    EXPECT_EQ(at, b.size());
}

// A part with alpha is blended: where it is transparent the frame before
// stands, where it is opaque it is drawn, black as any other colour.
TEST_F(AnimationFile, APartWithAlphaIsBlendedOntoTheFrameBefore) {
    pc::AnimationWriter writer(fd_);
    std::string error;
    ASSERT_TRUE(writer.Add(Frame(pc::AnimationFrame::Kind::Whole, 0, 0, 64, 48, 10), &error)) << error;
    pc::AnimationFrame part = Frame(pc::AnimationFrame::Kind::Part, 6, 4, 2, 2, 0);
    const uint32_t changes[4] = {0xFF000000, 0, 0, 0xFFC8C8C8};  // black, transparent, transparent, grey 200
    ASSERT_TRUE(pc::EncodeLosslessArgb(changes, 2, 2, &part.webp, &error)) << error;
    ASSERT_TRUE(writer.Add(part, &error)) << error;
    ASSERT_TRUE(writer.Finish(&error)) << error;
    const std::vector<uint8_t> b = ReadFile(path_);
    EXPECT_EQ(b[20], 0x12) << "animation, alpha";
    // The first ANMF starts at 44 with its size at 48, so the second starts past that header and
    // payload.
    const size_t second = 44 + 8 + Le32(b, 48);
    ASSERT_LE(second + 24, b.size());
    EXPECT_EQ(b[second + 23], 0x00) << "blended, no disposal";

    // The decoder reads from these bytes without copying them, so b has to outlive it.
    WebPData data{b.data(), b.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_TRUE(decoder);
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &rgba, &timestamp));
    // The second call composes the part over the first frame. The pixels belong to the decoder, so
    // they are checked before it is deleted.
    ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &rgba, &timestamp));
    const auto grey = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
    // The four values cover the part row by row from (6, 4). Opaque black must give 0 and not the
    // 10 beneath, which a black-means-transparent rule would leave; (8, 4) lies just outside the
    // part.
    EXPECT_EQ(grey(6, 4), 0);
    EXPECT_EQ(grey(7, 4), 10);
    EXPECT_EQ(grey(6, 5), 10);
    EXPECT_EQ(grey(7, 5), 200);
    EXPECT_EQ(grey(8, 4), 10);
    WebPAnimDecoderDelete(decoder);
}

TEST_F(AnimationFile, OneFrameIsAStillPicture) {
    pc::AnimationWriter writer(fd_);
    std::string error;
    const pc::AnimationFrame frame = Frame(pc::AnimationFrame::Kind::Text, 0, 0, 64, 48, 0);
    ASSERT_TRUE(writer.Add(frame, &error)) << error;
    ASSERT_TRUE(writer.Finish(&error)) << error;
    // Compared as whole files: a lone frame gets no VP8X, ANIM or ANMF wrapping.
    EXPECT_EQ(ReadFile(path_), frame.webp) << "as the encoder makes a picture of its own";
}

TEST_F(AnimationFile, AFrameThatWouldPassTheLargestFileIsRefused) {
    const pc::AnimationFrame frame = Frame(pc::AnimationFrame::Kind::Whole, 0, 0, 64, 48, 10);
    // Each frame costs 24 bytes of header plus its picture without the 12-byte RIFF header. A
    // 112-byte picture would give 44 + 2 * 124 = 292. The limit is met exactly by two frames, so a
    // size equal to it has to be accepted.
    const uint64_t two_frames = 44 + 2 * (24 + (frame.webp.size() - 12));
    pc::AnimationWriter writer(fd_, two_frames);
    std::string error;
    EXPECT_TRUE(writer.Add(frame, &error)) << error;
    EXPECT_TRUE(writer.Add(frame, &error)) << error;
    EXPECT_FALSE(writer.Add(frame, &error));
    EXPECT_EQ(error, "a WebP file holds at most 4 GiB");
    EXPECT_EQ(writer.FramesWritten(), 2u);
    // The sum is 0xFFFFFFFE, which still fits 32 bits, so the unsigned addition doesn't wrap.
    EXPECT_EQ(pc::AnimationWriter::kMaxFileBytes, 0xFFFFFFF6u + 8) << "a RIFF size the reader takes";
}

}  // namespace
}  // namespace vgalab_test
