// Recordings: decoded back with the WebP library's own animation decoder,
// each frame checked pixel for pixel against the pictures that went in.
#include "platform/outputs/record.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/demux.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/host/settings.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    int width = 0, height = 0;
    struct Frame {
        std::vector<uint8_t> rgb;  // the whole canvas
        int start_ms = 0, end_ms = 0;
    };
    std::vector<Frame> frames;
    int loops = -1;
};

// The file through the library's decoder: every frame as the canvas shows it.
std::optional<Decoded> Decode(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return std::nullopt;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    Decoded out;
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    out.loops = static_cast<int>(info.loop_count);
    int previous_end = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
        Decoded::Frame frame;
        const size_t count = static_cast<size_t>(out.width) * out.height;
        frame.rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = rgba[i * 4 + c];
        }
        frame.start_ms = previous_end;
        frame.end_ms = previous_end = timestamp;
        out.frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

// A 256-colour picture filled with one index, one pixel of another.
pc::Picture Indexed(int w, int h, uint8_t fill, uint8_t r, uint8_t g, uint8_t b) {
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.indexed = true;
    p.pixels.assign(static_cast<size_t>(w) * h, fill);
    p.palette[fill][0] = r;
    p.palette[fill][1] = g;
    p.palette[fill][2] = b;
    return p;
}

std::vector<uint8_t> Pixel(const Decoded::Frame& f, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return {f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]};
}

using Rgb = std::vector<uint8_t>;

std::string Recorded(const std::function<void(pc::Recorder&)>& feed, uint64_t end_us) {
    const std::string path = TempDir() + "/rec.webp";
    std::string error;
    auto recorder = pc::Recorder::Open(path, &error);
    EXPECT_TRUE(recorder) << error;
    if (!recorder) return path;
    feed(*recorder);
    EXPECT_TRUE(recorder->Finish(end_us, &error)) << error;
    EXPECT_FALSE(fs::exists(path + ".part" + std::to_string(::getpid())));
    return path;
}

TEST(Record, AFrameOnlyWhenThePictureChangesTimedByTheProgramsClock) {
    pc::Picture red = Indexed(320, 200, 4, 255, 0, 0);
    pc::Picture green = red;
    green.palette[4][0] = 0;
    green.palette[4][1] = 255;
    pc::Picture dot = green;
    dot.pixels[static_cast<size_t>(100) * 320 + 161] = 9;
    dot.palette[9][2] = 200;
    const std::string path = Recorded(
        [&](pc::Recorder& r) {
            r.Add(&red, 0);
            r.Add(&red, 14'000);  // no change: no frame
            r.Add(&green, 500'000);
            r.Add(&dot, 514'000);
            r.Add(&dot, 900'000);
        },
        1'500'000);
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 320);
    EXPECT_EQ(decoded->height, 200);
    EXPECT_EQ(decoded->loops, 0) << "it plays again and again";
    ASSERT_EQ(decoded->frames.size(), 3u);
    const int bounds[][2] = {{0, 500}, {500, 514}, {514, 1500}};
    const Rgb at_dot[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 200}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded->frames[i].start_ms, bounds[i][0]);
        EXPECT_EQ(decoded->frames[i].end_ms, bounds[i][1]);
        EXPECT_EQ(Pixel(decoded->frames[i], 320, 161, 100), at_dot[i]);
        EXPECT_EQ(Pixel(decoded->frames[i], 320, 0, 199), (i == 0 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}));
    }
}

// Frames hold only the pixels that changed, the rest transparent over the
// frame before: decoded, they are frame for frame and millisecond for
// millisecond what a file of the whole pictures shows, whatever colour a
// pixel changes to (black, the colour of nothing in an RGB frame, too).
TEST(Record, FramesOfTheChangesDecodeAsThePicturesWhole) {
    pc::Picture p = Indexed(320, 200, 1, 100, 100, 100);
    p.palette[0][0] = p.palette[0][1] = p.palette[0][2] = 0;
    p.palette[2][0] = p.palette[2][1] = p.palette[2][2] = 255;
    const auto at = [&](int x, int y) -> uint8_t& { return p.pixels[static_cast<size_t>(y) * 320 + x]; };
    std::vector<pc::Picture> shown;
    shown.push_back(p);
    at(161, 101) = 0;  // one pixel at odd places, to black
    shown.push_back(p);
    for (int i = 0; i < 150; ++i) at(10 + 2 * i, 20 + i) = static_cast<uint8_t>(i % 3);  // a line, black among it
    shown.push_back(p);
    at(0, 0) = at(319, 199) = 0;  // the far corners
    at(161, 101) = 1;             // back as it was
    shown.push_back(p);
    p.palette[1][1] = 0;  // every pixel of the background
    shown.push_back(p);
    p.palette[1][1] = 100;  // and back
    at(319, 0) = 2;
    shown.push_back(p);

    const std::string path = Recorded(
        [&](pc::Recorder& r) {
            for (size_t i = 0; i < shown.size(); ++i) r.Add(&shown[i], i * 40'000);
        },
        shown.size() * 40'000);
    const std::string whole_path = TempDir() + "/whole.webp";
    {
        const int fd = ::open(whole_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        pc::AnimationWriter writer(fd);
        std::string error;
        for (const pc::Picture& picture : shown) {
            pc::AnimationFrame frame;
            frame.kind = pc::AnimationFrame::Kind::Whole;
            frame.canvas_w = frame.picture_w = 320;
            frame.canvas_h = frame.picture_h = 200;
            frame.duration_ms = 40;
            std::vector<uint8_t> rgb;
            pc::PictureToRgb(picture, rgb);
            ASSERT_TRUE(pc::EncodeLosslessRgb(rgb.data(), 320 * 3, 320, 200, &frame.webp, &error)) << error;
            ASSERT_TRUE(writer.Add(frame, &error)) << error;
        }
        ASSERT_TRUE(writer.Finish(&error)) << error;
        ::close(fd);
    }
    const auto decoded = Decode(path), whole = Decode(whole_path);
    ASSERT_TRUE(decoded && whole);
    ASSERT_EQ(decoded->frames.size(), shown.size());
    ASSERT_EQ(whole->frames.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(decoded->frames[i].rgb == whole->frames[i].rgb);
        EXPECT_EQ(decoded->frames[i].start_ms, whole->frames[i].start_ms);
        EXPECT_EQ(decoded->frames[i].end_ms, whole->frames[i].end_ms);
    }
}

TEST(Record, APictureReplacedWithinTheSameMillisecondWasNeverSeen) {
    const pc::Picture a = Indexed(320, 200, 1, 10, 20, 30);
    const pc::Picture b = Indexed(320, 200, 1, 40, 50, 60);
    const pc::Picture c = Indexed(320, 200, 1, 70, 80, 90);
    const std::string path = Recorded(
        [&](pc::Recorder& r) {
            r.Add(&a, 0);
            r.Add(&b, 1000'000);
            r.Add(&c, 1000'200);  // the same millisecond as b
            r.Add(&a, 2000'000);  // a, then b, then c again, all at once: c stands
            r.Add(&b, 2000'100);
            r.Add(&c, 2000'300);
        },
        3000'000);
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames.size(), 2u);
    EXPECT_EQ(Pixel(decoded->frames[0], 320, 5, 5), (Rgb{10, 20, 30}));
    EXPECT_EQ(Pixel(decoded->frames[1], 320, 5, 5), (Rgb{70, 80, 90}));
    EXPECT_EQ(decoded->frames[1].start_ms, 1000);
    EXPECT_EQ(decoded->frames[1].end_ms, 3000) << "c stood from 1 s to the end";
}

TEST(Record, ModeChangesOnOneCanvasTextModeBlack) {
    // 320 x 200, text mode, 640 x 480 in direct colour, then 320 x 200 again.
    const pc::Picture small = Indexed(320, 200, 2, 0, 0, 255);
    pc::Picture big;
    big.width = 640;
    big.height = 480;
    big.pixels.resize(size_t{640} * 480 * 3);
    for (size_t i = 0; i < big.pixels.size(); ++i) big.pixels[i] = static_cast<uint8_t>(i * 7 / 3);
    const std::string path = Recorded(
        [&](pc::Recorder& r) {
            r.Add(nullptr, 0);  // text before any picture: nothing
            r.Add(&small, 100'000);
            r.Add(nullptr, 600'000);
            r.Add(&big, 700'000);
            r.Add(&small, 800'000);
            r.Add(nullptr, 900'000);  // text at the very end: not seen
        },
        900'000);
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 640);
    EXPECT_EQ(decoded->height, 480);
    ASSERT_EQ(decoded->frames.size(), 4u);
    EXPECT_EQ(decoded->frames[0].end_ms, 500) << "the recording starts with the first picture";
    // The small mode sits in the middle, black around it.
    for (const size_t i : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Pixel(decoded->frames[i], 640, 160, 140), (Rgb{0, 0, 255}));
        EXPECT_EQ(Pixel(decoded->frames[i], 640, 479, 339), (Rgb{0, 0, 255}));
        EXPECT_EQ(Pixel(decoded->frames[i], 640, 159, 140), (Rgb{0, 0, 0}));
        EXPECT_EQ(Pixel(decoded->frames[i], 640, 160, 340), (Rgb{0, 0, 0}));
    }
    EXPECT_EQ(decoded->frames[1].rgb, std::vector<uint8_t>(size_t{640} * 480 * 3, 0)) << "text mode: black";
    EXPECT_EQ(decoded->frames[2].rgb, big.pixels) << "lossless";
    EXPECT_EQ(decoded->frames[3].end_ms - decoded->frames[3].start_ms, 100);
}

TEST(Record, NothingButTextModeIsOneBlackFrame) {
    const std::string path = Recorded([](pc::Recorder& r) { r.Add(nullptr, 0); }, 2'000'000);
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames.size(), 1u);
    EXPECT_EQ(decoded->frames[0].rgb, std::vector<uint8_t>(size_t{320} * 200 * 3, 0));
}

TEST(Record, AnUnfinishedRecordingLeavesNoFile) {
    const std::string dir = TempDir();
    std::string error;
    {
        auto recorder = pc::Recorder::Open(dir + "/rec.webp", &error);
        ASSERT_TRUE(recorder) << error;
        const pc::Picture p = Indexed(320, 200, 0, 1, 2, 3);
        recorder->Add(&p, 0);
    }
    EXPECT_TRUE(fs::is_empty(dir));
    // A folder that cannot be made: said when it opens.
    WriteFile(dir, "plain", {1});
    EXPECT_FALSE(pc::Recorder::Open(dir + "/plain/rec.webp", &error));
    EXPECT_NE(error.find("plain is not a directory"), std::string::npos) << error;
}

// Pictures of several sizes, text mode between, each size growing the canvas
// after frames were written: every frame decodes as the canvas black with
// the picture in its middle at even offsets, as if the canvas had been the
// largest from the start.
TEST(Record, ACanvasThatGrowsLaterPlacesTheEarlierFramesAgain) {
    struct Step {
        int w, h;  // 0: text mode
        uint8_t fill;
        int dot_x, dot_y;  // -1: none
    };
    const Step steps[] = {
        {64, 40, 1, -1, -1},  {64, 40, 1, 3, 5},    {0, 0, 0, -1, -1},  {100, 61, 2, -1, -1},
        {100, 61, 2, 99, 60}, {70, 90, 3, -1, -1}, {70, 90, 3, 0, 89}, {64, 40, 4, -1, -1},
        {64, 40, 4, 63, 0},
    };
    const auto picture_of = [](const Step& s) {
        pc::Picture p = Indexed(s.w, s.h, s.fill, static_cast<uint8_t>(40 * s.fill), 200, static_cast<uint8_t>(255 - 50 * s.fill));
        for (int y = 0; y < s.h; ++y) p.pixels[static_cast<size_t>(y) * s.w + (y % s.w)] = 7;  // a diagonal
        p.palette[7][0] = 9;
        if (s.dot_x >= 0) p.pixels[static_cast<size_t>(s.dot_y) * s.w + s.dot_x] = 8;
        p.palette[8][1] = 77;
        return p;
    };
    const std::string path = Recorded(
        [&](pc::Recorder& r) {
            for (size_t i = 0; i < std::size(steps); ++i) {
                const pc::Picture p = picture_of(steps[i]);
                r.Add(steps[i].w == 0 ? nullptr : &p, i * 100'000);
            }
        },
        std::size(steps) * 100'000);
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    const int cw = 100, ch = 90;
    EXPECT_EQ(decoded->width, cw);
    EXPECT_EQ(decoded->height, ch);
    ASSERT_EQ(decoded->frames.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        std::vector<uint8_t> want(size_t{cw} * ch * 3, 0);
        if (s.w != 0) {
            std::vector<uint8_t> rgb;
            pc::PictureToRgb(picture_of(s), rgb);
            const int ox = ((cw - s.w) / 2) & ~1, oy = ((ch - s.h) / 2) & ~1;
            for (int y = 0; y < s.h; ++y) {
                std::copy_n(rgb.begin() + static_cast<ptrdiff_t>(y) * s.w * 3, s.w * 3,
                            want.begin() + (static_cast<ptrdiff_t>(y + oy) * cw + ox) * 3);
            }
        }
        EXPECT_TRUE(decoded->frames[i].rgb == want);
        EXPECT_EQ(decoded->frames[i].start_ms, static_cast<int>(i) * 100);
        EXPECT_EQ(decoded->frames[i].end_ms, static_cast<int>(i + 1) * 100);
    }
}

// The frames reach the file while the recording goes on, not all at the end:
// what a recording holds in memory does not grow with its length.
TEST(Record, FramesGoIntoTheFileAsTheyCome) {
    const std::string path = TempDir() + "/long.webp";
    std::string error;
    auto recorder = pc::Recorder::Open(path, &error);
    ASSERT_TRUE(recorder) << error;
    pc::Picture p = Indexed(320, 200, 0, 0, 0, 0);
    for (int k = 1; k < 256; ++k) p.palette[k][0] = static_cast<uint8_t>(k);
    for (int i = 0; i < 300; ++i) {
        p.pixels[static_cast<size_t>(i) * 97] = static_cast<uint8_t>(1 + i % 255);  // a new pixel each time
        recorder->Add(&p, static_cast<uint64_t>(i) * 14'000);
    }
    // Waits for the encoders, however slow the machine: it is the file that is checked, not the time.
    const std::string writing = path + ".part" + std::to_string(::getpid());
    ASSERT_TRUE(fs::exists(writing));
    std::error_code ec;
    for (int wait = 0; wait < 6000 && fs::file_size(writing, ec) < 10'000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(fs::file_size(writing, ec), 10'000u) << "frames written before the end";
    ASSERT_TRUE(recorder->Finish(300 * 14'000, &error)) << error;
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->frames.size(), 300u);
}

// A pipe gets the recording whole at the end, as a file does.
TEST(Record, IntoAPipe) {
    const std::string fifo = TempDir() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        uint8_t buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.insert(got.end(), buffer, buffer + n);
        if (fd >= 0) ::close(fd);
    });
    std::string error;
    auto recorder = pc::Recorder::Open(fifo, &error);
    EXPECT_TRUE(recorder) << error;
    if (recorder) {
        const pc::Picture a = Indexed(320, 200, 1, 10, 20, 30), b = Indexed(320, 200, 1, 40, 50, 60);
        recorder->Add(&a, 0);
        recorder->Add(&b, 500'000);
        EXPECT_TRUE(recorder->Finish(1'000'000, &error)) << error;
        recorder.reset();
    }
    reader.join();
    const auto decoded = Decode(WriteFile(TempDir(), "copy.webp", got));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames.size(), 2u);
    EXPECT_EQ(Pixel(decoded->frames[1], 320, 0, 0), (Rgb{40, 50, 60}));
}

// ---- Whole programs ----

RunResult RunRecorded(const std::string& name, const std::vector<std::string>& args, RunOptions options,
                      const std::string& path) {
    options.env[pc::kRecordVariable] = path;
    return RunProgram(name, args, options);
}

TEST(RecordedRun, FadeoutFadesOverAHundredRetracesAsOnThePc) {
    const std::string path = TempDir() + "/fade.webp";
    RunOptions options;
    options.keys = "x";
    options.shots = true;
    const RunResult run = RunRecorded("fadeout", {Sample("rocket.bmp")}, options, path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto decoded = Decode(path);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames.size(), 100u) << "the picture, then the palettes of 99 reloads";
    // The first frame is the picture at the key, as its shot shows it: exactly.
    const std::vector<std::string> shots = run.Shots();
    ASSERT_FALSE(shots.empty());
    std::vector<uint8_t> shot_rgb;
    pc::PictureToRgb(LoadShot(shots.front()), shot_rgb);
    EXPECT_EQ(decoded->frames.front().rgb, shot_rgb);
    // The key's pause, then one palette a frame at 70 Hz: the first at the
    // second retrace, as the first reload waits for the first.
    const double frame_ms = 1000 / 70.09;
    EXPECT_NEAR(decoded->frames[1].start_ms, pc::kRecordKeyPauseMs + 2 * frame_ms, 1);
    const int fade_ms = decoded->frames.back().start_ms - pc::kRecordKeyPauseMs;
    EXPECT_NEAR(fade_ms, 100 * frame_ms, 2) << "about 1.43 s";
    for (size_t i = 2; i < decoded->frames.size(); ++i) {
        const int step = decoded->frames[i].start_ms - decoded->frames[i - 1].start_ms;
        EXPECT_TRUE(step == 14 || step == 15) << i << ": " << step;
    }
}

TEST(RecordedRun, RecordingChangesNeitherTheTraceNorTheShots) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* keys;
    };
    const Case cases[] = {
        {"fadeout", {Sample("rocket.bmp")}, "x"},
        {"thresh", {Sample("camera.bmp")}, "1*3 3 2 Esc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        RunOptions options;
        options.keys = c.keys;
        options.trace = true;
        options.shots = true;
        const RunResult plain = RunProgram(c.program, c.args, options);
        const RunResult recorded = RunRecorded(c.program, c.args, options, TempDir() + "/r.webp");
        ASSERT_EQ(plain.exit_code, 0) << plain.err;
        EXPECT_EQ(recorded.exit_code, plain.exit_code) << recorded.err;
        EXPECT_EQ(recorded.trace, plain.trace);
        EXPECT_EQ(recorded.out, plain.out);
        const std::vector<std::string> a = plain.Shots(), b = recorded.Shots();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(ReadFile(a[i]), ReadFile(b[i])) << a[i];
    }
}

// A frame at each key, as the key's shot shows the screen: thresh's palette
// loads change every pixel, linedda's lines a few (frames of the changes).
TEST(RecordedRun, EachKeyIsAPauseSoStepsCanBeFollowed) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* keys;
        size_t reads;
    };
    const Case cases[] = {
        {"thresh", {Sample("camera.bmp")}, "1 1 Esc", 3},  // threshold 128, then two steps down
        {"linedda", {}, "x*30 Esc", 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string path = TempDir() + "/steps.webp";
        RunOptions options;
        options.keys = c.keys;
        options.shots = true;
        // linedda's lines are random: a line that changes no pixel makes no frame.
        options.seed = 1;
        const RunResult run = RunRecorded(c.program, c.args, options, path);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto decoded = Decode(path);
        ASSERT_TRUE(decoded);
        const std::vector<std::string> shots = run.Shots();  // at each key read
        ASSERT_EQ(shots.size(), c.reads);
        ASSERT_EQ(decoded->frames.size(), c.reads);
        for (size_t i = 0; i < c.reads; ++i) {
            SCOPED_TRACE(i);
            std::vector<uint8_t> rgb;
            pc::PictureToRgb(LoadShot(shots[i]), rgb);
            EXPECT_TRUE(decoded->frames[i].rgb == rgb);
            EXPECT_EQ(decoded->frames[i].start_ms, static_cast<int>(i) * pc::kRecordKeyPauseMs);
        }
    }
}

TEST(RecordedRun, ARecordingThatCannotBeWritten) {
    RunOptions options;
    options.keys = "Esc";
    // A folder that cannot be made: said at the start.
    const std::string dir = TempDir();
    WriteFile(dir, "plain", {1});
    const RunResult missing = RunRecorded("viewbmp", {Sample("astronaut.bmp")}, options, dir + "/plain/r.webp");
    EXPECT_EQ(missing.exit_code, 64);
    EXPECT_NE(missing.err.find(std::string(pc::kRecordVariable) + ": " + dir + "/plain is not a directory"), std::string::npos)
        << missing.err;
    // A full disk: found at the end, 74 in place of the program's code.
    const RunResult full = RunRecorded("viewbmp", {Sample("astronaut.bmp")}, options, "/dev/full");
    EXPECT_EQ(full.exit_code, 74);
    EXPECT_NE(full.err.find("recording /dev/full is lost"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("exit code 0"), std::string::npos) << full.err;
}

// An X server of the test's own, or none when Xvfb is missing.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (c == '\n' && !number.empty()) name_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

TEST(RecordedRun, InTheWindowWhatTheWindowShowedInRealTime) {
    if (!VGALAB_HAVE_SDL) GTEST_SKIP() << "built without SDL2: no window";
    const Xvfb display;
    if (display.name().empty()) GTEST_SKIP() << "no Xvfb (Debian: xvfb)";
    RunOptions options;
    options.keys = "x";
    const std::string headless_path = TempDir() + "/headless.webp";
    ASSERT_EQ(RunRecorded("fadeout", {Sample("rocket.bmp")}, options, headless_path).exit_code, 0);
    const std::string window_path = TempDir() + "/window.webp";
    options.env["DISPLAY"] = display.name();
    options.env[pc::kHeadlessVariable] = "0";
    options.env[pc::kWindowVariable] = "1";
    options.env[pc::kKeyDelayVariable] = "0";
    const RunResult run = RunRecorded("fadeout", {Sample("rocket.bmp")}, options, window_path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto headless = Decode(headless_path), window = Decode(window_path);
    ASSERT_TRUE(headless && window);
    // The window showed the cleared screen of the mode set, the picture
    // whole at the key, then the fade: each frame with each pixel as in one
    // of two neighbouring steps of the headless run, as a frame may come in
    // the middle of drawing or of a palette load.
    const std::vector<uint8_t> black(size_t{320} * 200 * 3, 0);
    std::vector<std::vector<uint8_t>> steps{black};
    for (const auto& frame : headless->frames) steps.push_back(frame.rgb);
    steps.push_back(black);  // the last reload, to 0
    const auto between_steps = [&](const std::vector<uint8_t>& rgb) {
        for (size_t k = 0; k + 1 < steps.size(); ++k) {
            bool all = rgb.size() == black.size();
            for (size_t p = 0; all && p < rgb.size(); p += 3) {
                all = std::memcmp(&rgb[p], &steps[k][p], 3) == 0 || std::memcmp(&rgb[p], &steps[k + 1][p], 3) == 0;
            }
            if (all) return true;
        }
        return false;
    };
    for (size_t i = 0; i < window->frames.size(); ++i) EXPECT_TRUE(between_steps(window->frames[i].rgb)) << i;
    size_t first_step = 0;
    while (first_step < window->frames.size() && window->frames[first_step].rgb != headless->frames.front().rgb) {
        ++first_step;
    }
    ASSERT_LT(first_step + 10, window->frames.size()) << "the picture whole, then the fade";
    // A hundred reloads at the real 70 Hz take no less than this.
    EXPECT_GE(window->frames.back().start_ms - window->frames[first_step].end_ms, 1350);
}

}  // namespace
}  // namespace vgalab_test
