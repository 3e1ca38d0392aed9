// The demo page's players in headless Chromium (browser_check.js), against
// the native runs of the same page: every run of programs.txt plays its key
// script and ends with the native run's exit code, its canvas holding the
// native run's last picture pixel for pixel, its text screen the native run's
// output; a dropped picture, Stop in the middle of a long script, a link's
// empty script, keys typed on a player (the window's whole key table with
// every set of modifiers among them), a long computation stopped, chosen
// files (one too big, one of runs far off the screen), where the keys go
// after a drop or a choice, links with a bad key script or to no run, and a
// phone's screen. Needs the browser build, Chromium
// and the driver, which ./vgalab test installs; without them it is skipped.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/demo_page.h"
#include "launcher/exit_meaning.h"
#include "launcher/live_page.h"
#include "launcher/programs_list.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "platform/settings_names.h"
#include "tests/support/run.h"
#include "tests/viewers/bmp_file.h"

#if VGALAB_HAVE_SDL
#include <SDL.h>

#include "frontend/window_keys.h"
#endif

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// A check's results: key value pairs (browser_check.js).
using Results = std::map<std::string, std::string>;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kDriverModule = "driver/node_modules/playwright-core";

fs::path WebBuildDir() {
    if (const char* dir = std::getenv(pc::kWebBuildDirVariable); dir && *dir) return fs::absolute(dir);
    return fs::path(BinDir()).parent_path() / "web";
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

std::map<std::string, Results> ReadResults(const fs::path& path) {
    std::map<std::string, Results> checks;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, key, value;
        words >> name;
        while (words >> key >> value) checks[name][key] = value;
    }
    return checks;
}

// The native run's exit code, as its section of the page gives it.
int NativeExitCode(const std::string& page, const std::string& folder) {
    const size_t section = page.find("<section id=\"" + folder + "\">");
    const std::string said = "</code>: exit code ";
    const size_t at = page.find(said, section);
    if (section == std::string::npos || at == std::string::npos) return -1;
    return std::atoi(page.c_str() + at + said.size());
}

// The canvas, RGBA, as RGB; empty when its alpha is not opaque everywhere.
std::vector<uint8_t> CanvasRgb(const fs::path& path) {
    const std::string rgba = Slurp(path);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        if (static_cast<uint8_t>(rgba[i + 3]) != 255) return {};
        for (size_t k = 0; k < 3; ++k) rgb.push_back(static_cast<uint8_t>(rgba[i + k]));
    }
    return rgb;
}

// The native run's last picture in a graphics mode: at its end when it ended
// in one, else the one its last mode set replaced; none when it showed text only.
std::optional<pc::Picture> NativeLastPicture(const fs::path& folder) {
    for (const char* name : {"final.png", pc::Machine::kLastShotName}) {
        if (fs::exists(folder / name)) return LoadShot((folder / name).string());
    }
    return std::nullopt;
}

// How many pixels differ, and the first of them.
std::string Difference(const pc::Picture& native, const std::vector<uint8_t>& canvas) {
    std::vector<uint8_t> rgb;
    pc::PictureToRgb(native, rgb);
    if (rgb.size() != canvas.size()) return "sizes differ";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        if (rgb[i] != canvas[i] || rgb[i + 1] != canvas[i + 1] || rgb[i + 2] != canvas[i + 2]) {
            if (differing++ == 0) first = i / 3;
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % native.width) + ", " +
           std::to_string(first / native.width) + ")";
}

class Browser : public testing::Test {
protected:
    void SetUp() override {
        const fs::path web = WebBuildDir();
        if (!fs::exists(web / "vgalab.wasm") || !fs::exists(web / kDriverModule) || ::access(kChromium, X_OK) != 0) {
            GTEST_SKIP() << "no browser build, driver or Chromium in " << web
                         << " (./vgalab test builds and installs them)";
        }
    }

    // The demo page with its players, and what Chromium made of each of them.
    static void SetUpTestSuite() {
        const fs::path web = WebBuildDir();
        if (!fs::exists(web / "vgalab.wasm") || !fs::exists(web / kDriverModule) || ::access(kChromium, X_OK) != 0) {
            return;
        }
        // A failure here is the test's, not a skip: GoogleTest would skip the test and CTest count it skipped.
        if (!launcher::ReadProgramsList(SourceDir() + "/programs.txt", &list_, &error_)) {
            setup_failure_ = error_;
            return;
        }
        out_ = TempDir();
        RunOptions options;
        options.env[pc::kWebBuildDirVariable] = web.string();
        const RunResult demo = RunProgram("vgalab-launcher", {"demo", "--no-build", "--out", out_ + "/demo"}, options);
        if (demo.exit_code != 0) {
            setup_failure_ = "vgalab-launcher demo: exit code " + std::to_string(demo.exit_code) + "\n" + demo.err;
            return;
        }
        page_ = Slurp(out_ + "/demo/index.html");
        WriteFile(out_, "runs.bmp", RunsPicture());
        window_keys_ = WindowKeyRuns();
        std::string strokes;
        for (const KeyRun& run : window_keys_) strokes += run.strokes + "\n";
        WriteFile(out_, "window-keys.txt", std::vector<uint8_t>(strokes.begin(), strokes.end()));
        // A picture to drop: the one of another run of the same program.
        const std::string log = out_ + "/browser.log";
        const std::string command = "node " + Quoted(SourceDir() + "/tests/web/browser_check.js") + " " +
                                    Quoted(web.string() + "/driver") + " " + Quoted(out_ + "/demo/index.html") + " " +
                                    Quoted(out_ + "/check") + " " + Quoted(Sample(kDropped)) + " " +
                                    std::to_string(LongestScript()) + " " + std::to_string(FirstRunOf("bmprle8")) + " " +
                                    Quoted(out_ + "/runs.bmp") + " " + Quoted(out_ + "/window-keys.txt") + " >" +
                                    Quoted(log) + " 2>&1";
        const int status = std::system(command.c_str());
        if (status != 0) {
            setup_failure_ = command + "\n" + Slurp(log);
            return;
        }
        checks_ = ReadResults(out_ + "/check/results.txt");
    }

    // Keys for keyecho to read on a player: STROKES, typed one after another
    // (each as "Shift+Control+Alt+KeyA", modifiers first, the key by its
    // KeyboardEvent.code), and the lines the program writes for them.
    struct KeyRun {
        std::string strokes;
        std::string lines;
    };

    // The window's whole key table with every set of Shift, Ctrl and Alt, as
    // the window gives each: its key map's key, else (with neither Ctrl nor
    // Alt) the character a US layout types. With Ctrl the characters are the
    // host's own (X types Ctrl+1 but not Ctrl+2): the page types none. One
    // run of all, then a run for each Ctrl-Break, which ends keyecho.
    // Characters keyecho acts on are left out.
    static std::vector<KeyRun> WindowKeyRuns() {
        std::vector<KeyRun> runs(1);
#if VGALAB_HAVE_SDL
        const std::string shifted_digits = ")!@#$%^&*(";
        for (const pc::WindowKey& key : pc::WindowKeys()) {
            for (int set = 0; set < 8; ++set) {
                const bool shift = (set & 1) != 0, ctrl = (set & 2) != 0, alt = (set & 4) != 0;
                const uint16_t mod = (shift ? KMOD_LSHIFT : 0) | (ctrl ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0);
                const std::string stroke = std::string(shift ? "Shift+" : "") + (ctrl ? "Control+" : "") +
                                           (alt ? "Alt+" : "") + key.code;
                const std::optional<pc::KeyEvent> pc_key = pc::KeyFromSdl(key.sym, mod);
                std::string lines;
                if (pc_key && pc_key->kind == pc::KeyEvent::Kind::Break) {
                    runs.push_back({stroke, "exit 255\n"});
                    continue;
                }
                if (pc_key && pc_key->kind == pc::KeyEvent::Kind::Extended) lines = "0\n";
                if (pc_key) lines += std::to_string(pc_key->code) + "\n";
                if (!pc_key && !ctrl && !alt && key.sym >= 'a' && key.sym <= 'z') {
                    const char c = static_cast<char>(shift ? key.sym - 'a' + 'A' : key.sym);
                    if (std::string("pqry").find(c) != std::string::npos) continue;
                    lines = std::to_string(c) + "\n";
                }
                if (!pc_key && !ctrl && !alt && key.sym >= '0' && key.sym <= '9') {
                    const char c = shift ? shifted_digits[static_cast<size_t>(key.sym - '0')] : static_cast<char>(key.sym);
                    if (c == '!') continue;
                    lines = std::to_string(c) + "\n";
                }
                runs[0].strokes += (runs[0].strokes.empty() ? "" : " ") + stroke;
                runs[0].lines += lines;
            }
        }
#endif
        return runs;
    }

    // The run whose script types the most keys.
    static int LongestScript() {
        size_t best = 0, most = 0;
        for (size_t i = 0; i < list_.lines.size(); ++i) {
            std::vector<pc::KeyEvent> keys;
            std::string why;
            if (pc::ParseKeyScript(list_.lines[i].keys, &keys, &why) && keys.size() > most) {
                most = keys.size();
                best = i;
            }
        }
        return static_cast<int>(best);
    }

    // The first run of NAME.
    static int FirstRunOf(const std::string& name) {
        for (size_t i = 0; i < list_.lines.size(); ++i) {
            if (list_.lines[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    // A full-screen RLE8 picture of 4 MiB of runs of 255, which go round the
    // video segment hundreds of times, after a few rows drawn by ends of line.
    static std::vector<uint8_t> RunsPicture() {
        BmpFile bmp;
        bmp.width = 320;
        bmp.height = 200;
        bmp.compression = 1;
        for (int k = 0; k < 256; ++k) bmp.palette.insert(bmp.palette.end(), {uint8_t(k), uint8_t(255 - k), uint8_t(k * 3), 0});
        for (int row = 0; row < 5; ++row) bmp.pixels.insert(bmp.pixels.end(), {0xC8, uint8_t(row + 1), 0x00, 0x00});
        for (uint32_t run = 0; run < (uint32_t{4} << 20) / 2; ++run) {
            bmp.pixels.insert(bmp.pixels.end(), {0xFF, uint8_t(10 + run % 7)});
        }
        bmp.pixels.insert(bmp.pixels.end(), {0x00, 0x01});
        return bmp.Bytes();
    }

    // The number of the run of NAME on SAMPLE.
    static int RunOf(const std::string& name, const std::string& sample) {
        for (size_t i = 0; i < list_.lines.size(); ++i) {
            const launcher::ProgramLine& line = list_.lines[i];
            if (line.name == name && !line.call.args.empty() && line.call.args[0] == sample) return static_cast<int>(i);
        }
        return -1;
    }

    void EveryRunEndsAsTheNativeRunWithItsLastPicture();
    void ADroppedPictureIsTheProgramsPicture();
    void AFileThatIsNoBmpGetsTheProgramsOwnAnswer();
    void StopEndsALongScriptAtOnceAndRunAgainStartsAfresh();
    void AfterItsScriptAPlayerWaitsForTheKeyboard();
    void KeysTypedOnAPlayerHaveThePcsCodes();
    void EveryKeyOfTheWindowWithEveryModifierIsTheWindowsCode();
    void ADropOrAChoiceGivesThatPlayerTheKeys();
    void ALongComputationGivesThePageItsTurnAndStopEndsIt();
    void AFileTooBigIsRefusedAndOneOfRunsOffTheScreenShowsAsNatively();
    void ALinkWithABadScriptEndsAsANativeRunWithItsMessage();
    void ALinkToNoRunSaysSo();
    void OnAPhoneThePageFitsAndTheMonitorStaysFourByThree();

    static constexpr const char* kDropped = "camera.bmp";
    static inline launcher::ProgramsList list_;
    static inline std::string error_, out_, page_, setup_failure_;
    static inline std::map<std::string, Results> checks_;
    static inline std::vector<KeyRun> window_keys_;
};

void Browser::EveryRunEndsAsTheNativeRunWithItsLastPicture() {
    ASSERT_EQ(checks_.count("run-0"), 1u) << "no results";
    int number = -1;
    for (const launcher::ProgramLine& line : list_.lines) {
        ++number;
        const std::string folder = launcher::DemoFolderName(number, line.name);
        SCOPED_TRACE(folder + " (index.html?run=" + std::to_string(number) + ")");
        const Results& web = checks_["run-" + std::to_string(number)];
        ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
        EXPECT_EQ(web.at("errors"), "0") << "errors on the page, or a fetch from outside it (browser.log)";
        EXPECT_EQ(std::stoi(web.at("exitCode")), NativeExitCode(page_, folder));
        // The text screen shows what the native run wrote to its output.
        EXPECT_EQ(Slurp(out_ + "/check/" + web.at("console")), Slurp(out_ + "/demo/" + folder + ".txt"));
        const std::optional<pc::Picture> native = NativeLastPicture(out_ + "/demo/" + folder);
        if (!native) {
            EXPECT_EQ(web.at("shown"), "0") << "the native run showed text only";
            continue;
        }
        ASSERT_EQ(web.at("shown"), "1");
        ASSERT_EQ(std::stoi(web.at("width")), native->width);
        ASSERT_EQ(std::stoi(web.at("height")), native->height);
        const std::vector<uint8_t> canvas = CanvasRgb(out_ + "/check/" + web.at("pixels"));
        ASSERT_FALSE(canvas.empty()) << "the canvas is not opaque";
        EXPECT_EQ(Difference(*native, canvas), "");
    }
}

void Browser::ADroppedPictureIsTheProgramsPicture() {
    // Dropped on run 0's player, it shows as the native run on that sample does.
    ASSERT_EQ(list_.lines[0].name, "viewbmp");
    const int same = RunOf("viewbmp", "samples/" + std::string(kDropped));
    ASSERT_GE(same, 0);
    const Results& web = checks_["drop"];
    ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
    EXPECT_EQ(std::stoi(web.at("exitCode")), NativeExitCode(page_, launcher::DemoFolderName(same, "viewbmp")));
    const std::optional<pc::Picture> native = NativeLastPicture(out_ + "/demo/" + launcher::DemoFolderName(same, "viewbmp"));
    ASSERT_TRUE(native);
    EXPECT_EQ(Difference(*native, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
}

void Browser::AFileThatIsNoBmpGetsTheProgramsOwnAnswer() {
    const std::string dir = TempDir();
    const std::string file = WriteFile(dir, "notes.txt", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r',
                                                          'e', '\n'});
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    const RunResult native = RunProgram("viewbmp", {file}, options);
    const Results& web = checks_["drop-no-bmp"];
    ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
    EXPECT_EQ(std::stoi(web.at("exitCode")), native.exit_code);
    const std::optional<pc::Picture> picture = NativeLastPicture(native.shots_dir);
    ASSERT_EQ(web.at("shown"), picture ? "1" : "0");
    if (picture) {
        EXPECT_EQ(Difference(*picture, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
    }
}

void Browser::StopEndsALongScriptAtOnceAndRunAgainStartsAfresh() {
    const Results& web = checks_["stop"];
    ASSERT_EQ(web.count("stoppedState"), 1u) << "no result";
    EXPECT_EQ(web.at("stoppedState"), "stopped");
    EXPECT_EQ(web.at("stoppedExit"), "none");  // no exit code: the program did not end, it was ended
    // A second later nothing has moved: no key of the script came after Stop.
    EXPECT_EQ(web.at("laterState"), "stopped");
    EXPECT_EQ(web.at("laterSameStatus"), "1");
    EXPECT_EQ(web.at("pictureStill"), "1");
    // Run again, ended by Esc typed on the player.
    EXPECT_EQ(web.at("againExit"), "0");
}

void Browser::AfterItsScriptAPlayerWaitsForTheKeyboard() {
    const Results& web = checks_["empty-script"];
    ASSERT_EQ(web.count("waitingState"), 1u) << "no result";
    // index.html?run=0&keys= types nothing: a second later the program still waits, no Ctrl-Break.
    EXPECT_EQ(web.at("waitingState"), "running");
    EXPECT_EQ(web.at("waitingExit"), "none");
    EXPECT_EQ(web.at("endedExit"), "0");  // Esc typed on the player ends it
}

void Browser::KeysTypedOnAPlayerHaveThePcsCodes() {
    const Results& web = checks_["keys"];
    ASSERT_EQ(web.count("codes"), 1u) << "no result";
    // The same keys in a script, natively: the platform's own codes.
    const std::string dir = TempDir();
    RunOptions options;
    options.keys = "a A Enter Esc Backspace Tab Space Up Down Left Right Home End PgUp PgDn Ins Del F1 F10 Alt+X Alt+3 7";
    const RunResult native = RunProgram("keyecho", {dir + "/keys.txt"}, options);
    ASSERT_EQ(native.exit_code, 255) << native.err;  // the script's end
    std::string codes = Slurp(dir + "/keys.txt");
    codes.resize(codes.rfind("exit 255\n"));
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("codes")), codes);
}

void Browser::EveryKeyOfTheWindowWithEveryModifierIsTheWindowsCode() {
    if (window_keys_.size() == 1 && window_keys_[0].strokes.empty()) {
        RecordProperty("window-keys", "no window to compare with: SDL2 was not found");
        return;
    }
    const Results& web = checks_["window-keys"];
    ASSERT_EQ(web.count("runs"), 1u) << "no result";
    ASSERT_EQ(std::stoul(web.at("runs")), window_keys_.size());
    ASSERT_GT(window_keys_.size(), 1u);
    for (size_t i = 0; i < window_keys_.size(); ++i) {
        SCOPED_TRACE(window_keys_[i].strokes.substr(0, 60));
        EXPECT_EQ(Slurp(out_ + "/check/window-keys-" + std::to_string(i) + ".txt"), window_keys_[i].lines);
    }
}

void Browser::ADropOrAChoiceGivesThatPlayerTheKeys() {
    const Results& web = checks_["focus"];
    ASSERT_EQ(web.count("droppedOn"), 1u) << "no result";
    // Player 0 plays on while its Esc goes to the player dropped on.
    EXPECT_EQ(web.at("focusedAfterDrop"), web.at("droppedOn"));
    EXPECT_EQ(web.at("droppedExit"), "0");
    EXPECT_EQ(web.at("firstStateAfterDrop"), "running");
    EXPECT_EQ(web.at("focusedAfterChoice"), web.at("chosenOn"));
    EXPECT_EQ(web.at("chosenExit"), "0");
    EXPECT_EQ(web.at("firstStateAfterChoice"), "running");
    EXPECT_EQ(web.at("focusedCount"), "1");
    // A disabled button looks it.
    ASSERT_EQ(web.at("stopDisabled"), "1");
    EXPECT_LT(std::stod(web.at("disabledOpacity")), std::stod(web.at("enabledOpacity")));
}

void Browser::ALongComputationGivesThePageItsTurnAndStopEndsIt() {
    const Results& web = checks_["keys"];
    ASSERT_EQ(web.count("busyTicks"), 1u) << "no result";
    // Half a second of keyecho's ten seconds of port reads: a timer of 10 ms
    // fired throughout, never held up near a second (a bound with room for a
    // loaded machine; the program gives the page its turn every 8 ms).
    EXPECT_GE(std::stoi(web.at("busyTicks")), 10);
    EXPECT_LT(std::stoi(web.at("busyLongestGapMs")), 1000);
    EXPECT_EQ(web.at("busyState"), "stopped");
    EXPECT_EQ(web.at("busyPassDone"), "0") << "Stop acted only after the pass";
}

void Browser::AFileTooBigIsRefusedAndOneOfRunsOffTheScreenShowsAsNatively() {
    const Results& web = checks_["chosen-files"];
    ASSERT_EQ(web.count("refusedState"), 1u) << "no result";
    EXPECT_EQ(web.at("refusedState"), "refused");
    EXPECT_EQ(web.at("refusedExit"), "none");
    const std::string limit = std::to_string(launcher::kLiveMaxPictureBytes >> 20) + " MiB";
    EXPECT_NE(Slurp(out_ + "/check/" + web.at("refusedStatus")).find("up to " + limit), std::string::npos)
        << Slurp(out_ + "/check/" + web.at("refusedStatus"));
    // The file of runs, natively: the same exit code and the same last picture.
    const std::string dir = TempDir();
    fs::copy_file(out_ + "/runs.bmp", dir + "/ICE2.BMP");
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    options.working_dir = dir;
    const RunResult native = RunProgram("bmprle8", {}, options);
    EXPECT_EQ(std::stoi(web.at("exitCode")), native.exit_code);
    const std::optional<pc::Picture> picture = NativeLastPicture(native.shots_dir);
    ASSERT_TRUE(picture) << native.err;
    EXPECT_EQ(Difference(*picture, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
}

void Browser::ALinkWithABadScriptEndsAsANativeRunWithItsMessage() {
    // Natively a bad script is a bad setting, exit code 64, with the parser's message.
    RunOptions options;
    options.keys = "Foo";
    const RunResult native = RunProgram("viewbmp", {Sample(kDropped)}, options);
    launcher::ExitContext context;
    context.program = "viewbmp";
    const std::string status =
        "ended with exit code " + std::to_string(native.exit_code) + ": " + launcher::ExitMeaning(native.exit_code, context);
    ASSERT_EQ(native.exit_code, 64);
    EXPECT_NE(native.err.find("VGALAB_KEYS: unknown key 'Foo'"), std::string::npos) << native.err;
    for (int i = 0; checks_.count("link-keys-" + std::to_string(i)) == 1; ++i) {
        const std::string name = "link-keys-" + std::to_string(i);
        const Results& web = checks_[name];
        const std::string script = Slurp(out_ + "/check/" + name + ".script");
        SCOPED_TRACE(name + ": " + script.substr(0, 40));
        std::vector<pc::KeyEvent> keys;
        std::string why;
        ASSERT_FALSE(pc::ParseKeyScript(script, &keys, &why));
        ASSERT_EQ(web.at("exitCode"), std::to_string(native.exit_code));
        // The message, as text: no markup of the script became an element.
        EXPECT_EQ(Slurp(out_ + "/check/" + web.at("console")), "vgalab: keys: " + why + "\n");
        EXPECT_EQ(web.at("elements"), "0");
        EXPECT_EQ(Slurp(out_ + "/check/" + name + ".status"), status);
    }
    EXPECT_EQ(checks_.count("link-keys-6"), 1u) << "not every link was checked";
}

void Browser::ALinkToNoRunSaysSo() {
    for (int i = 0; checks_.count("link-run-" + std::to_string(i)) == 1; ++i) {
        const std::string name = "link-run-" + std::to_string(i);
        const Results& web = checks_[name];
        const std::string given = Slurp(out_ + "/check/" + web.at("given"));
        SCOPED_TRACE(name + ": ?run=" + given);
        EXPECT_EQ(Slurp(out_ + "/check/" + web.at("notice")),
                  "?run=" + given + ": no such run on this page; its runs are numbered 0 to " +
                      std::to_string(list_.lines.size() - 1) + ".");
        EXPECT_EQ(web.at("running"), "0");
    }
    EXPECT_EQ(checks_.count("link-run-2"), 1u) << "not every link was checked";
}

void Browser::OnAPhoneThePageFitsAndTheMonitorStaysFourByThree() {
    const Results& web = checks_["phone"];
    ASSERT_EQ(web.count("viewportWidth"), 1u) << "no result";
    const double viewport = std::stod(web.at("viewportWidth"));
    EXPECT_LE(std::stod(web.at("pageWidth")), viewport);
    EXPECT_GE(std::stod(web.at("screenLeft")), 0);
    EXPECT_LE(std::stod(web.at("screenRight")), viewport);
    EXPECT_NEAR(std::stod(web.at("screenHeight")) * 4, std::stod(web.at("screenWidth")) * 3, 4);
    EXPECT_EQ(web.at("exitCode"), "0");
}

// One session of the browser for all of it: the page and its runs take a
// while, and each test of its own would repeat them.
TEST_F(Browser, PlaysEveryRunAsNativeTakesADroppedPictureStopsAndFitsAPhone) {
    ASSERT_TRUE(setup_failure_.empty()) << setup_failure_;
    ASSERT_FALSE(checks_.empty()) << "no results";
    {
        SCOPED_TRACE("EveryRunEndsAsTheNativeRunWithItsLastPicture");
        EveryRunEndsAsTheNativeRunWithItsLastPicture();
    }
    {
        SCOPED_TRACE("ADroppedPictureIsTheProgramsPicture");
        ADroppedPictureIsTheProgramsPicture();
    }
    {
        SCOPED_TRACE("AFileThatIsNoBmpGetsTheProgramsOwnAnswer");
        AFileThatIsNoBmpGetsTheProgramsOwnAnswer();
    }
    {
        SCOPED_TRACE("StopEndsALongScriptAtOnceAndRunAgainStartsAfresh");
        StopEndsALongScriptAtOnceAndRunAgainStartsAfresh();
    }
    {
        SCOPED_TRACE("AfterItsScriptAPlayerWaitsForTheKeyboard");
        AfterItsScriptAPlayerWaitsForTheKeyboard();
    }
    {
        SCOPED_TRACE("KeysTypedOnAPlayerHaveThePcsCodes");
        KeysTypedOnAPlayerHaveThePcsCodes();
    }
    {
        SCOPED_TRACE("EveryKeyOfTheWindowWithEveryModifierIsTheWindowsCode");
        EveryKeyOfTheWindowWithEveryModifierIsTheWindowsCode();
    }
    {
        SCOPED_TRACE("ADropOrAChoiceGivesThatPlayerTheKeys");
        ADropOrAChoiceGivesThatPlayerTheKeys();
    }
    {
        SCOPED_TRACE("ALongComputationGivesThePageItsTurnAndStopEndsIt");
        ALongComputationGivesThePageItsTurnAndStopEndsIt();
    }
    {
        SCOPED_TRACE("AFileTooBigIsRefusedAndOneOfRunsOffTheScreenShowsAsNatively");
        AFileTooBigIsRefusedAndOneOfRunsOffTheScreenShowsAsNatively();
    }
    {
        SCOPED_TRACE("ALinkWithABadScriptEndsAsANativeRunWithItsMessage");
        ALinkWithABadScriptEndsAsANativeRunWithItsMessage();
    }
    {
        SCOPED_TRACE("ALinkToNoRunSaysSo");
        ALinkToNoRunSaysSo();
    }
    {
        SCOPED_TRACE("OnAPhoneThePageFitsAndTheMonitorStaysFourByThree");
        OnAPhoneThePageFitsAndTheMonitorStaysFourByThree();
    }
}

}  // namespace
}  // namespace vgalab_test
