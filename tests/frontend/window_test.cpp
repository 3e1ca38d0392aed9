// Programs in a real window on a virtual X server: the picture as the window
// shows it, keys typed into it, closing it; and a window asked for where none
// can be had.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/layout.h"
#include "platform/outputs/png.h"
#include "platform/host/settings_names.h"
#include "tests/frontend/echo_file.h"
#include "tests/support/run.h"

#if VGALAB_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// An X server of this test's own, on a display it picks itself.
class VirtualDisplay {
public:
    // Empty when the tools are missing; why says which.
    static std::unique_ptr<VirtualDisplay> Start(std::string* why) {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!OnPath(tool)) {
                *why = std::string(tool) + " is not installed (Debian: xvfb, xdotool, imagemagick)";
                return nullptr;
            }
        }
        int fds[2];
        if (::pipe(fds) != 0) return nullptr;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        struct pollfd p = {fds[0], POLLIN, 0};
        const auto deadline = steady_clock::now() + seconds(30);
        while (steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        auto display = std::unique_ptr<VirtualDisplay>(new VirtualDisplay());
        display->pid_ = pid;
        if (number.find('\n') == std::string::npos) {
            *why = "Xvfb did not start";
            return nullptr;
        }
        display->name_ = ":" + number.substr(0, number.find('\n'));
        return display;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

    // Runs an X client command; its standard output, and whether it succeeded.
    bool Run(const std::string& command, std::string* out = nullptr) const {
        const std::string full = "DISPLAY=" + name_ + " timeout 60 " + command + " 2>/dev/null";
        std::FILE* pipe = ::popen(full.c_str(), "r");
        if (!pipe) return false;
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        const int status = ::pclose(pipe);
        if (out) *out = text;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The window whose title starts so, once it is mapped and has the focus;
    // 0 when none comes. With no window manager SDL gives its window the
    // focus just after it maps, and then lets go of the keys it holds: a
    // Ctrl typed before that would be let go in the middle of Ctrl+C.
    unsigned long WaitForWindow(const std::string& title_start) const {
        std::string out;
        if (!Run("xdotool search --sync --onlyvisible --name '^" + title_start + "'", &out)) return 0;
        const unsigned long window = std::strtoul(out.c_str(), nullptr, 10);
        const auto deadline = steady_clock::now() + seconds(30);
        while (steady_clock::now() < deadline) {
            if (Run("xdotool getwindowfocus", &out) && std::strtoul(out.c_str(), nullptr, 10) == window) return window;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return 0;
    }
    bool Visible(const std::string& title_start) const {
        return Run("xdotool search --onlyvisible --name '^" + title_start + "'");
    }
    // The last key of a run may fail to be released: its window has gone.
    bool Keys(unsigned long window, const std::string& keys) const {
        return Run("xdotool key --window " + std::to_string(window) + " --delay 30 " + keys);
    }
    // What the window shows, as RGB.
    bool Screenshot(unsigned long window, pc::Picture* picture) const {
        const std::string path = TempDir() + "/window.png";
        if (!Run("import -window " + std::to_string(window) + " PNG24:" + path)) return false;
        std::string error;
        return pc::ReadPng(path, picture, &error) && !picture->indexed;
    }
    // Asks the window to close, as a window manager does for its close button.
    bool Close(unsigned long window) const {
#if VGALAB_HAVE_X11
        Display* d = XOpenDisplay(name_.c_str());
        if (!d) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
        XCloseDisplay(d);
        return sent;
#else
        (void)window;
        return false;
#endif
    }

private:
    VirtualDisplay() = default;
    pid_t pid_ = -1;
    std::string name_;
};

#define NEED_DISPLAY(display)                                         \
    if (!VGALAB_HAVE_SDL) GTEST_SKIP() << "built without SDL2: no window";   \
    std::string why_no_display;                                      \
    auto display = VirtualDisplay::Start(&why_no_display);           \
    if (!display) GTEST_SKIP() << "no virtual display: " << why_no_display

RunOptions WindowRun(const VirtualDisplay& display) {
    RunOptions options;
    options.env["DISPLAY"] = display.name();
    options.env[pc::kHeadlessVariable] = "0";
    options.env[pc::kWindowVariable] = "1";
    return options;
}

// A program run in the background while the test works its window.
class Background {
public:
    Background(std::string name, std::vector<std::string> args, RunOptions options)
        : thread_([this, name = std::move(name), args = std::move(args), options = std::move(options)] {
              result_ = RunProgram(name, args, options);
          }) {}
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }
    const RunResult& Wait() {
        if (thread_.joinable()) thread_.join();
        return result_;
    }

private:
    RunResult result_;
    std::thread thread_;
};

// Each picture pixel at the centre of its block in the window.
bool ShowsPicture(const pc::Picture& window, const pc::Picture& picture, std::string* why) {
    const pc::Rect r = pc::PictureRect(window.width, window.height, picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int wx = r.x + (2 * x + 1) * r.w / (2 * picture.width);
            const int wy = r.y + (2 * y + 1) * r.h / (2 * picture.height);
            const uint8_t* got = &window.pixels[(static_cast<size_t>(wy) * window.width + wx) * 3];
            const uint8_t* want = picture.palette[picture.pixels[static_cast<size_t>(y) * picture.width + x]];
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                *why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
                return false;
            }
        }
    }
    // The bars around the picture are black.
    for (int wy = 0; wy < window.height; ++wy) {
        for (int wx = 0; wx < window.width; ++wx) {
            if (wx >= r.x && wx < r.x + r.w && wy >= r.y && wy < r.y + r.h) continue;
            const uint8_t* got = &window.pixels[(static_cast<size_t>(wy) * window.width + wx) * 3];
            if (got[0] || got[1] || got[2]) {
                *why = "the bar at " + std::to_string(wx) + "," + std::to_string(wy) + " is not black";
                return false;
            }
        }
    }
    return true;
}

bool WaitForPicture(const VirtualDisplay& display, unsigned long window, const pc::Picture& picture,
                    int want_w, int want_h, std::string* why) {
    const auto deadline = steady_clock::now() + seconds(30);
    while (steady_clock::now() < deadline) {
        pc::Picture shot;
        if (display.Screenshot(window, &shot) && shot.width == want_w && shot.height == want_h &&
            ShowsPicture(shot, picture, why)) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
}

TEST(Window, ShowsTheHeadlessPictureScaledAndLetterboxed) {
    NEED_DISPLAY(display);
    const std::string sample = Sample("astronaut.bmp");
    RunOptions headless;
    headless.keys = "Esc";
    headless.shots = true;
    const RunResult reference = RunProgram("viewbmp", {sample}, headless);
    ASSERT_EQ(reference.exit_code, 0);
    const pc::Picture picture = LoadShot(reference.Shots().at(0));

    Background run("viewbmp", {sample}, WindowRun(*display));
    const unsigned long window = display->WaitForWindow("viewbmp - mode 13h, 320 x 200, 256 colours");
    ASSERT_NE(window, 0u) << "no window came up";
    std::string why;
    // 320 x 200 shown 4:3 at three times: 960 x 720.
    EXPECT_TRUE(WaitForPicture(*display, window, picture, 960, 720, &why)) << why;
    // Made wider, the picture keeps its shape with black bars at the sides.
    ASSERT_TRUE(display->Run("xdotool windowsize --sync " + std::to_string(window) + " 1200 720"));
    EXPECT_TRUE(WaitForPicture(*display, window, picture, 1200, 720, &why)) << why;
    // Full screen on this bare X server, where no window manager acts on the
    // request: the window covers the 1600 x 1200 display with the whole picture.
    ASSERT_TRUE(display->Keys(window, "alt+Return"));
    EXPECT_TRUE(WaitForPicture(*display, window, picture, 1600, 1200, &why)) << why;
    ASSERT_TRUE(display->Keys(window, "alt+Return"));
    EXPECT_TRUE(WaitForPicture(*display, window, picture, 1200, 720, &why)) << why;
    display->Keys(window, "Escape");
    const RunResult& result = run.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST(Window, KeysArriveAsThePcCodesAndInOrderDuringAPass) {
    NEED_DISPLAY(display);
    const std::string out = TempDir() + "/echo";
    Background run("keyecho", {out}, WindowRun(*display));
    const unsigned long window = display->WaitForWindow("keyecho - mode 13h");
    ASSERT_NE(window, 0u);
    // No more at a time than the keyboard buffer holds, however slowly the program reads.
    ASSERT_TRUE(display->Keys(window, "a shift+z 3 shift+3 Escape Return BackSpace Tab Up Down Left Right Home End"));
    ASSERT_TRUE(WaitForLine(out, "79"));
    ASSERT_TRUE(display->Keys(window, "Prior Next Insert Delete F1 F10 alt+x alt+1 ctrl+a p"));
    ASSERT_TRUE(WaitForLine(out, "112"));
    // A pass that reads no keys: the keyboard buffer keeps the first 15 typed meanwhile, in order.
    ASSERT_TRUE(display->Keys(window, "a b c d e f g h i j k l m n o s t u v w"));
    ASSERT_TRUE(WaitForLine(out, "pass done")) << "the pass did not end";
    // The q once the program has read the 15 kept: before, the full buffer would drop it.
    ASSERT_TRUE(WaitForLine(out, "111"));
    display->Keys(window, "q");
    const RunResult& result = run.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> want = {"97", "90", "51", "35", "27", "13", "8", "9",
                                     "0", "72", "0", "80", "0", "75", "0", "77", "0", "71", "0", "79",
                                     "0", "73", "0", "81", "0", "82", "0", "83", "0", "59", "0", "68",
                                     "0", "45", "0", "120", "1", "112", "pass done"};
    for (char c : std::string("abcdefghijklmno")) want.push_back(std::to_string(static_cast<int>(c)));
    for (const char* line : {"113", "text", "exit 0"}) want.push_back(line);
    EXPECT_EQ(EchoLines(out), want);
}

TEST(Window, GoesAtTheReturnToTextMode) {
    NEED_DISPLAY(display);
    const std::string out = TempDir() + "/echo";
    Background run("keyecho", {out}, WindowRun(*display));
    const unsigned long window = display->WaitForWindow("keyecho - mode 13h");
    ASSERT_NE(window, 0u);
    display->Keys(window, "q");
    ASSERT_TRUE(WaitForLine(out, "text"));
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
        gone = !display->Visible("keyecho");
        if (!gone) std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the window stayed in text mode";
    EXPECT_EQ(run.Wait().exit_code, 0);
}

TEST(Window, CtrlCIsCtrlBreakAtTheNextKeyRead) {
    NEED_DISPLAY(display);
    Background run("viewbmp", {Sample("astronaut.bmp")}, WindowRun(*display));
    const unsigned long window = display->WaitForWindow("viewbmp - mode 13h");
    ASSERT_NE(window, 0u);
    display->Keys(window, "ctrl+c");
    const RunResult& result = run.Wait();
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.out, "^C\n");
}

TEST(Window, ClosingItEndsTheProgramAtOnceEvenInAPass) {
    NEED_DISPLAY(display);
#if !VGALAB_HAVE_X11
    GTEST_SKIP() << "built without the X11 library that asks a window to close";
#endif
    {
        Background run("viewbmp", {Sample("astronaut.bmp")}, WindowRun(*display));
        const unsigned long window = display->WaitForWindow("viewbmp - mode 13h");
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(display->Close(window));
        EXPECT_EQ(run.Wait().exit_code, 255);
    }
    const std::string out = TempDir() + "/echo";
    Background run("keyecho", {out}, WindowRun(*display));
    const unsigned long window = display->WaitForWindow("keyecho - mode 13h");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(display->Keys(window, "p"));
    ASSERT_TRUE(WaitForLine(out, "112"));
    ASSERT_TRUE(display->Close(window));
    const RunResult& result = run.Wait();
    EXPECT_EQ(result.exit_code, 255);
    const std::vector<std::string> lines = EchoLines(out);
    EXPECT_EQ(lines, (std::vector<std::string>{"112", "exit 255"})) << "the pass ran on after the close";
}

TEST(Window, ScriptedKeysAndTheRetraceFollowTheClock) {
    NEED_DISPLAY(display);
    const std::string out = TempDir() + "/echo";
    RunOptions options = WindowRun(*display);
    options.env[pc::kKeysVariable] = "x r q";
    options.env[pc::kKeyDelayVariable] = "300";
    const auto start = steady_clock::now();
    const RunResult result = RunProgram("keyecho", {out}, options);
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> lines = EchoLines(out);
    ASSERT_EQ(lines.size(), 6u);
    // 100 refreshes of the 70 Hz mode: about 1.43 s, as on the monitor.
    ASSERT_EQ(lines[2].rfind("retraces ", 0), 0u);
    const long ms = std::strtol(lines[2].c_str() + 9, nullptr, 10);
    EXPECT_GE(ms, 1400);
    EXPECT_LE(ms, 2500);
    // Three keys, each 300 ms after the one before, on top of the retraces.
    EXPECT_GE(took, milliseconds(900 + 1400));
}

// fadeout waits for the start of a retrace before each of its 100 reloads:
// in the window the fade takes 100 refreshes of the real 70 Hz clock.
TEST(Window, FadeoutTakesAHundredRefreshes) {
    NEED_DISPLAY(display);
    RunOptions options = WindowRun(*display);
    options.env[pc::kKeysVariable] = "x";
    options.env[pc::kKeyDelayVariable] = "0";
    options.trace = true;
    const auto start = steady_clock::now();
    const RunResult result = RunProgram("fadeout", {Sample("rocket.bmp")}, options);
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(DacFromTrace(result.trace).loads.size(), 101u);  // the picture's palette, then 100 passes
    EXPECT_GE(took, milliseconds(1400));  // 100 x 14.27 ms, less the first frame's part
    EXPECT_LE(took, milliseconds(6000));
}

TEST(Window, AskedForWhereNoneCanBeHad) {
    RunOptions options;
    options.keys = "Esc";
    options.env[pc::kHeadlessVariable] = "0";
    options.env[pc::kWindowVariable] = "1";
    const RunResult no_display = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(no_display.exit_code, 64);
    EXPECT_NE(no_display.err.find("vgalab: cannot open a window: no display"), std::string::npos) << no_display.err;
    EXPECT_EQ(no_display.out, "");

    options.env[pc::kHeadlessVariable] = "1";
    const RunResult both = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(both.exit_code, 64);
    EXPECT_NE(both.err.find(std::string(pc::kHeadlessVariable) + "=1 and " + pc::kWindowVariable + "=1"), std::string::npos) << both.err;

    // Without a display and without insisting, the run goes on headless.
    options.env.erase(pc::kWindowVariable);
    options.env[pc::kHeadlessVariable] = "0";
    EXPECT_EQ(RunProgram("viewbmp", {Sample("astronaut.bmp")}, options).exit_code, 0);

    for (const char* bad : {"-1", "fast", "60001", "10ms"}) {
        options.env[pc::kKeyDelayVariable] = bad;
        const RunResult r = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
        EXPECT_EQ(r.exit_code, 64) << bad;
        EXPECT_NE(r.err.find(pc::kKeyDelayVariable), std::string::npos) << r.err;
    }
}

TEST(Window, ADisplayThatCannotBeReachedIsNoWindow) {
    if (!VGALAB_HAVE_SDL) GTEST_SKIP() << "built without SDL2: no window";
    // A display nobody serves: SDL would fall back to a driver nobody sees.
    RunOptions options;
    options.env["DISPLAY"] = ":4711";
    options.env[pc::kHeadlessVariable] = "0";
    options.env[pc::kWindowVariable] = "1";
    options.keys = "Esc";
    const RunResult insisted = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(insisted.exit_code, 64);
    EXPECT_NE(insisted.err.find("cannot open a window: the display cannot be reached"), std::string::npos)
        << insisted.err;
    // Not insisting, it goes on without one, keys from standard input, whose end is Ctrl-Break.
    options.env.erase(pc::kWindowVariable);
    options.keys.reset();
    const RunResult fallback = RunProgram("viewbmp", {Sample("astronaut.bmp")}, options);
    EXPECT_EQ(fallback.exit_code, 255);
    EXPECT_NE(fallback.err.find("running without one"), std::string::npos) << fallback.err;
}

}  // namespace
}  // namespace vgalab_test
