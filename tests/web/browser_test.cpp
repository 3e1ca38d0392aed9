// The demo page's players in headless Chromium (browser_check.js), against
// the native runs of the same page. One session of the browser plays the
// page through every check (BrowserSession, which CTest runs first, as the
// checks' fixture); each check is a test of its own on what the session
// wrote (Browser): every run of programs.txt plays its key
// script and ends with the native run's exit code, its canvas holding the
// native run's last picture pixel for pixel, its text screen the native run's
// output; a dropped picture, Stop in the middle of a long script, a link's
// empty script, keys typed on a player (the window's whole key table with
// every set of modifiers among them), a long computation stopped, chosen
// files (one too big, one of runs far off the screen), where the keys go
// after a drop or a choice, the status line as the program waits for a key
// and works, links with a bad key script, to no run or by a section's id, a
// phone's screen and a run played there by its key caps; and pictures imported on a page
// of the picture importer (web/import_picture.js) against the native importer's
// files, and every way a run ends; what the page loads before its first
// paint, a waiting player's refreshes and which pictures keep hard edges; the
// inspector beside a player (inspector_checks.js) against the native shots and
// their state; a run slowed, paused and stepped, its Trace and Source panels
// (time_checks.js).
// Needs the browser build, Chromium and the driver, which ./vgalab test
// installs; without them it is skipped.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "exits/exit_meaning.h"
#include "gallery/demo_page.h"
#include "gallery/live_page.h"
#include "launcher/picture_forms.h"
#include "launcher/program_about.h"
#include "launcher/programs_list.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/devices/scanout.h"
#include "platform/host/settings_names.h"
#include "tests/import/tools.h"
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

// The native run's exit code, as its section of the page (RunIds) gives it.
int NativeExitCode(const std::string& page, const std::string& id) {
    const size_t section = page.find("<section id=\"" + id + "\">");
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
    for (const pc::ShotFile& shot : pc::ShotsIn(folder)) {
        if (shot.shot.kind != pc::ShotName::Kind::Numbered) return LoadShot((folder / shot.file).string());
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

bool HasBrowser(std::string* missing) {
    const fs::path web = WebBuildDir();
    // The Chromium browser_check.js launches.
    const char* chromium = std::getenv(pc::kChromiumVariable);
    if (chromium == nullptr || *chromium == '\0') chromium = kChromium;
    if (fs::exists(web / "vgalab.wasm") && fs::exists(web / kDriverModule) && ::access(chromium, X_OK) == 0) return true;
    *missing = "no browser build, driver or Chromium in " + web.string() + " (./vgalab test builds and installs them)";
    return false;
}

// Where the session leaves the page and what Chromium made of it, for the checks.
fs::path SessionDir() { return fs::path(BinDir()).parent_path() / "browser-check"; }

const launcher::ProgramsList& List() {
    static const launcher::ProgramsList list = [] {
        launcher::ProgramsList read;
        std::string error;
        EXPECT_TRUE(launcher::ReadProgramsList(SourceDir() + "/programs.txt", &read, &error)) << error;
        return read;
    }();
    return list;
}

// The picture dropped on run 0's player: the one of another run of the same program.
constexpr const char* kDropped = "camera.bmp";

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
std::vector<KeyRun> WindowKeyRuns() {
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
                if (std::string("pqrty").find(c) != std::string::npos) continue;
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

// A BMP of 200 x 150, 8 bits a pixel, whole: median, graybuf and
// fileview read it past its end and stop with run-time error 100.
std::vector<uint8_t> ShortPicture() {
    BmpFile bmp;
    bmp.width = 200;
    bmp.height = 150;
    bmp.palette = PatternPalette(256);
    for (int i = 0; i < bmp.width * bmp.height; ++i) bmp.pixels.push_back(static_cast<uint8_t>(i * 7));
    return bmp.Bytes();
}

// How the page's import of a case is held against the native importer's
// file: the same bytes (the same pixels decoded), as close to the picture
// (a JPEG, which the browser decodes its own way), or refused as natively.
enum class Match { kBytes, kAsClose, kRefused };
struct ImportCase {
    const char* name;
    const char* file;
    const char* form;
    Match match;
};
constexpr ImportCase kImportCases[] = {
    {"png-fixed", "photo.png", "fixed", Match::kBytes},     {"png-8bit", "photo.png", "8bit", Match::kBytes},
    {"png-rle8", "photo.png", "rle8", Match::kBytes},       {"png-24bit", "photo.png", "24bit", Match::kBytes},
    {"alpha-fixed", "rgba.png", "fixed", Match::kBytes},    {"alpha-rle8", "rgba.png", "rle8", Match::kBytes},
    {"jpeg-fixed", "photo.jpg", "fixed", Match::kAsClose},  {"jpeg-8bit", "photo.jpg", "8bit", Match::kAsClose},
    {"jpeg-rle8", "photo.jpg", "rle8", Match::kAsClose},    {"jpeg-24bit", "photo.jpg", "24bit", Match::kAsClose},
    {"no-picture", "notes.txt", "fixed", Match::kRefused},
    // The PNGs of awkward_png.py, each as the 24-bit form keeps its pixels.
    {"deep", "deep.png", "24bit", Match::kBytes},
    {"deep-alpha", "deep-alpha.png", "24bit", Match::kBytes},
    {"alpha", "alpha.png", "24bit", Match::kBytes},
    {"gamma", "gamma.png", "24bit", Match::kBytes},
    {"srgb", "srgb.png", "24bit", Match::kBytes},
    {"icc", "icc.png", "24bit", Match::kBytes},
    {"interlaced", "interlaced.png", "24bit", Match::kBytes},
    {"interlaced-deep-alpha", "interlaced-deep-alpha.png", "24bit", Match::kBytes},
    {"cut-in-pixels", "cut-in-pixels.png", "24bit", Match::kRefused},
    {"cut-at-the-end", "cut-at-the-end.png", "24bit", Match::kBytes},
};
// A JPEG imported in the page is at most this much further from the
// picture than the native import of it (PSNR).
constexpr double kJpegPsnrMarginDb = 0.5;

// The peak signal-to-noise ratio of A against B, in dB, over all components.
double Psnr(const Rgb& a, const Rgb& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    double squares = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        squares += d * d;
    }
    const double mean = squares / double(a.pixels.size());
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// The page of the picture importer in DIR, its script and module beside it,
// the pictures of kImportCases and the cases' list: its path, or empty with
// the reason in *WHY.
std::string MakeImportPage(const std::string& dir, std::string* why) {
    const fs::path web = WebBuildDir();
    fs::create_directories(dir);
    std::error_code error;
    fs::copy_file(SourceDir() + "/web/import_picture.js", dir + "/import_picture.js", error);
    if (!error) fs::copy_file(web / "vgalab-import.js", dir + "/vgalab-import.js", error);
    if (error) {
        *why = "the importer's script or module: " + error.message();
        return "";
    }
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                             "<title>The picture importer</title>\n<script src=\"import_picture.js\"></script>\n"
                             "</head>\n<body></body>\n</html>\n";
    WriteFile(dir, "index.html", std::vector<uint8_t>(page.begin(), page.end()));
    // A photo of smooth shading, grain and edges, 4:3 so that it fills the frame.
    constexpr int kWidth = 400, kHeight = 300;
    const std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525 + 1013904223;
            const int grain = int(noise >> 28) - 8;
            ppm.push_back(uint8_t(std::clamp(x * 255 / kWidth + grain, 0, 255)));
            ppm.push_back(uint8_t(std::clamp(y * 255 / kHeight + grain, 0, 255)));
            ppm.push_back(uint8_t(std::clamp(((x / 40 + y / 30) % 2) * 120 + 60 + grain, 0, 255)));
        }
    }
    const std::string photo = WriteFile(dir, "photo.ppm", ppm);
    WriteFile(dir, "notes.txt", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'});
    std::string said;
    for (const std::string& made : {"convert '" + photo + "' '" + dir + "/photo.png'",
                                    "convert '" + photo + "' '" + dir + "/photo.jpg'",
                                    "convert '" + photo + "' '" + dir + "/photo.bmp'",
                                    "make rgba '" + dir + "/rgba.png'"}) {
        if (Shell(PillowTool() + " " + made, &said) != 0) {
            *why = "pillow_tool.py " + made + ": " + said;
            return "";
        }
    }
    if (Shell("/usr/bin/python3 " + SourceDir() + "/tests/web/awkward_png.py '" + dir + "'", &said) != 0) {
        *why = "awkward_png.py: " + said;
        return "";
    }
    std::string cases;
    for (const ImportCase& c : kImportCases) cases += std::string(c.name) + " " + c.file + " " + c.form + "\n";
    WriteFile(dir, "cases.txt", std::vector<uint8_t>(cases.begin(), cases.end()));
    return dir + "/index.html";
}

class BrowserSession : public testing::Test {
protected:
    void SetUp() override {
        if (std::string missing; !HasBrowser(&missing)) GTEST_SKIP() << missing;
    }

    // The run whose script types the most keys.
    static int LongestScript() {
        size_t best = 0, most = 0;
        for (size_t i = 0; i < List().lines.size(); ++i) {
            std::vector<pc::KeyEvent> keys;
            std::string why;
            if (pc::ParseKeyScript(List().lines[i].keys, &keys, &why) && keys.size() > most) {
                most = keys.size();
                best = i;
            }
        }
        return static_cast<int>(best);
    }

    // The first run of NAME.
    static int FirstRunOf(const std::string& name) {
        for (size_t i = 0; i < List().lines.size(); ++i) {
            if (List().lines[i].name == name) return static_cast<int>(i);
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

};

// The demo page with its players, and what Chromium made of each of them,
// in one browser: the page and its runs take a while, and a browser for
// each check would repeat them.
TEST_F(BrowserSession, PlaysThePageThroughEveryCheckInOneBrowser) {
    const fs::path web = WebBuildDir();
    const std::string out = SessionDir().string();
    fs::remove_all(out);
    fs::create_directories(out);
    RunOptions options;
    options.env[pc::kWebBuildDirVariable] = web.string();
    const RunResult demo = RunProgram("vgalab-launcher", {"demo", "--no-build", "--out", out + "/demo"}, options);
    ASSERT_EQ(demo.exit_code, 0) << "vgalab-launcher demo\n" << demo.err;
    WriteFile(out, "runs.bmp", RunsPicture());
    WriteFile(out, "short.bmp", ShortPicture());
    std::string strokes;
    for (const KeyRun& run : WindowKeyRuns()) strokes += run.strokes + "\n";
    WriteFile(out, "window-keys.txt", std::vector<uint8_t>(strokes.begin(), strokes.end()));
    std::string why;
    const std::string import_page = MakeImportPage(out + "/import", &why);
    ASSERT_FALSE(import_page.empty()) << why;
    const std::string log = out + "/browser.log";
    const std::string command = "node " + Quoted(SourceDir() + "/tests/web/browser_check.js") + " " +
                                Quoted(web.string() + "/driver") + " " + Quoted(out + "/demo/index.html") + " " +
                                Quoted(out + "/check") + " " + Quoted(Sample(kDropped)) + " " +
                                std::to_string(LongestScript()) + " " + std::to_string(FirstRunOf("bmprle8")) + " " +
                                Quoted(out + "/runs.bmp") + " " + Quoted(out + "/short.bmp") + " " +
                                Quoted(import_page) + " " + Quoted(out + "/window-keys.txt") + " >" + Quoted(log) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << Slurp(log);
    EXPECT_TRUE(fs::exists(out + "/check/results.txt"));
}

// A check of what the session wrote: skipped as the session is, failed when it left no results.
class Browser : public testing::Test {
protected:
    void SetUp() override {
        if (std::string missing; !HasBrowser(&missing)) GTEST_SKIP() << missing;
        ASSERT_TRUE(fs::exists(out_ + "/check/results.txt"))
            << "no results in " << out_ << ": BrowserSession.PlaysThePageThroughEveryCheckInOneBrowser writes them";
        if (checks_.empty()) {
            checks_ = ReadResults(out_ + "/check/results.txt");
            page_ = Slurp(out_ + "/demo/index.html");
        }
    }

    // The number of the run of NAME on SAMPLE.
    static int RunOf(const std::string& name, const std::string& sample) {
        for (size_t i = 0; i < List().lines.size(); ++i) {
            const launcher::ProgramLine& line = List().lines[i];
            if (line.name == name && !line.call.args.empty() && line.call.args[0] == sample) return static_cast<int>(i);
        }
        return -1;
    }

    // The importer's form of the picture RUN's program reads; empty: none.
    static std::string PictureFormOfRun(int run) {
        const launcher::PictureForm* form = launcher::PictureFormOf(List().lines[static_cast<size_t>(run)].name);
        return form ? std::string(form->form) : std::string();
    }

    static inline const std::string out_ = SessionDir().string();
    static inline std::string page_;
    static inline std::map<std::string, Results> checks_;
};

TEST_F(Browser, EveryRunEndsAsTheNativeRunWithItsLastPicture) {
    ASSERT_EQ(checks_.count("run-0"), 1u) << "no results";
    int number = -1;
    for (const launcher::ProgramLine& line : List().lines) {
        ++number;
        const std::string folder = launcher::DemoFolderName(number, line.name);
        SCOPED_TRACE(folder + " (index.html?run=" + std::to_string(number) + ")");
        const Results& web = checks_["run-" + std::to_string(number)];
        ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
        EXPECT_EQ(web.at("errors"), "0") << "errors on the page, or a fetch from outside it (browser.log)";
        EXPECT_EQ(std::stoi(web.at("exitCode")), NativeExitCode(page_, launcher::RunIds(List().lines)[number]));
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

TEST_F(Browser, ADroppedPictureIsTheProgramsPicture) {
    // Dropped on run 0's player, it shows as the native run on that sample does.
    ASSERT_EQ(List().lines[0].name, "viewbmp");
    const int same = RunOf("viewbmp", "samples/" + std::string(kDropped));
    ASSERT_GE(same, 0);
    const Results& web = checks_["drop"];
    ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
    EXPECT_EQ(std::stoi(web.at("exitCode")), NativeExitCode(page_, launcher::RunIds(List().lines)[same]));
    const std::optional<pc::Picture> native = NativeLastPicture(out_ + "/demo/" + launcher::DemoFolderName(same, "viewbmp"));
    ASSERT_TRUE(native);
    EXPECT_EQ(Difference(*native, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
}

TEST_F(Browser, AFileThatIsNoBmpGetsTheProgramsOwnAnswer) {
    const std::string dir = TempDir();
    const std::string file = WriteFile(dir, "notes.txt", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r',
                                                          'e', '\n'});
    RunOptions options;
    options.keys = "Esc";
    options.shots = true;
    const RunResult native = RunProgram("viewbmp", {file}, options);
    const Results& web = checks_["drop-no-bmp"];
    ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
    // Refused first, as no picture; its bytes as they are when asked for.
    EXPECT_EQ(web.at("firstState"), "refused");
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("firstStatus")), "not imported: notes.txt: not a picture this browser can decode");
    EXPECT_EQ(std::stoi(web.at("exitCode")), native.exit_code);
    const std::optional<pc::Picture> picture = NativeLastPicture(native.shots_dir);
    ASSERT_EQ(web.at("shown"), picture ? "1" : "0");
    if (picture) {
        EXPECT_EQ(Difference(*picture, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
    }
}

TEST_F(Browser, StopEndsALongScriptAtOnceAndRunAgainStartsAfresh) {
    const Results& web = checks_["stop"];
    ASSERT_EQ(web.count("stoppedState"), 1u) << "no result";
    EXPECT_EQ(web.at("stoppedState"), "stopped");
    EXPECT_EQ(web.at("stoppedExit"), "none");  // no exit code: the program did not end, it was ended
    // A second later nothing has moved: no key of the script came after Stop, and the
    // stopped run's own callbacks, called still, reached neither text, status nor picture.
    EXPECT_EQ(web.at("laterState"), "stopped");
    EXPECT_EQ(web.at("laterSameStatus"), "1");
    EXPECT_EQ(web.at("laterSameConsole"), "1");
    EXPECT_EQ(web.at("pictureStill"), "1");
    // Run again, ended by Esc typed on the player.
    EXPECT_EQ(web.at("againExit"), "0");
}

TEST_F(Browser, AfterItsScriptAPlayerWaitsForTheKeyboard) {
    const Results& web = checks_["empty-script"];
    ASSERT_EQ(web.count("waitingState"), 1u) << "no result";
    // index.html?run=0&keys= types nothing: a second later the program still waits, no Ctrl-Break.
    EXPECT_EQ(web.at("waitingState"), "running");
    EXPECT_EQ(web.at("waitingExit"), "none");
    EXPECT_EQ(web.at("endedExit"), "0");  // Esc typed on the player ends it
}

TEST_F(Browser, KeysTypedOnAPlayerHaveThePcsCodes) {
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

TEST_F(Browser, TabGoesToTheProgramAndCtrlBracketLeavesThePlayer) {
    const Results& web = checks_["leave"];
    ASSERT_EQ(web.count("codes"), 1u) << "no result";
    EXPECT_EQ(web.at("afterTabs"), "player");
    EXPECT_EQ(web.at("afterLeave"), "after");
    EXPECT_EQ(web.at("afterBack"), "before");
    EXPECT_EQ(web.at("tabbedTo"), "pause") << "Tab on Stop moves on to Pause";
    EXPECT_EQ(web.at("tabbedBack"), "stop");
    EXPECT_EQ(web.at("pausedByEnter"), "1") << "Enter on the focused Pause went to the program";
    // Tab, Shift+Tab and the last key, as the window gives them: Ctrl+] is none of the PC's keys.
    std::string codes;
    for (const bool shift : {false, true}) {
        pc::KeyModifiers modifiers;
        modifiers.shift = shift;
        const std::optional<pc::KeyEvent> key = pc::KeyFromHost("Tab", modifiers);
        ASSERT_TRUE(key);
        codes += (key->kind == pc::KeyEvent::Kind::Extended ? "0\n" : "") + std::to_string(key->code) + "\n";
    }
    pc::KeyModifiers ctrl;
    ctrl.ctrl = true;
    EXPECT_FALSE(pc::KeyFromHost("BracketRight", ctrl));
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("codes")), codes + "97\n");
}

TEST_F(Browser, ALongComputationGivesThePageItsTurnAndStopEndsIt) {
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

TEST_F(Browser, AFileTooBigIsRefusedAndOneOfRunsOffTheScreenShowsAsNatively) {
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

TEST_F(Browser, ALinkWithABadScriptEndsAsANativeRunWithItsMessage) {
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

TEST_F(Browser, ALinkToNoRunSaysSo) {
    for (int i = 0; checks_.count("link-run-" + std::to_string(i)) == 1; ++i) {
        const std::string name = "link-run-" + std::to_string(i);
        const Results& web = checks_[name];
        const std::string given = Slurp(out_ + "/check/" + web.at("given"));
        SCOPED_TRACE(name + ": ?run=" + given);
        EXPECT_EQ(Slurp(out_ + "/check/" + web.at("notice")),
                  "?run=" + given + ": no such run on this page; its runs are numbered 0 to " +
                      std::to_string(List().lines.size() - 1) + ", or named by their sections, as ?run=" +
                      launcher::RunIds(List().lines).front() + ".");
        EXPECT_EQ(web.at("running"), "0");
    }
    EXPECT_EQ(checks_.count("link-run-2"), 1u) << "not every link was checked";
}

TEST_F(Browser, ALinkByASectionsIdStartsThatRunAlone) {
    const Results& web = checks_["link-id"];
    ASSERT_EQ(web.count("id"), 1u) << "no result";
    const std::vector<std::string> ids = launcher::RunIds(List().lines);
    const auto it = std::find(ids.begin(), ids.end(), web.at("id"));
    ASSERT_NE(it, ids.end()) << web.at("id") << " is no run's id";
    EXPECT_EQ(web.at("started"), std::to_string(it - ids.begin()));
    EXPECT_EQ(web.at("exitCode"), "0");
}

// Median's first key only adds noise: the line says it works, then that the
// program waits again, as the module's key wait tells the run.
TEST_F(Browser, TheStatusLineSaysWhetherTheProgramWaitsForAKeyOrWorks) {
    const Results& web = checks_["activity"];
    ASSERT_EQ(web.count("statuses"), 1u) << "no result";
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("statuses")),
              "starting\nworking\u2026\nwaiting for a key\nworking\u2026\nwaiting for a key\nstopped\n");
    EXPECT_EQ(web.at("waiting"), "waiting");
    EXPECT_EQ(web.at("afterStop"), "none");
}

TEST_F(Browser, OnAPhoneThePageFitsAndTheMonitorStaysFourByThree) {
    const Results& web = checks_["phone"];
    ASSERT_EQ(web.count("viewportWidth"), 1u) << "no result";
    const double viewport = std::stod(web.at("viewportWidth"));
    EXPECT_LE(std::stod(web.at("pageWidth")), viewport);
    EXPECT_GE(std::stod(web.at("screenLeft")), 0);
    EXPECT_LE(std::stod(web.at("screenRight")), viewport);
    EXPECT_NEAR(std::stod(web.at("screenHeight")) * 4, std::stod(web.at("screenWidth")) * 3, 4);
    EXPECT_EQ(web.at("exitCode"), "0");
}

// Caps tapped and a key typed on the phone's keyboard end as the native run of the same keys.
TEST_F(Browser, OnAPhoneTheKeyCapsPlayARunAsItsNativeRun) {
    const Results& web = checks_["phone-keys"];
    ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
    EXPECT_EQ(web.at("capsOpen"), "1") << "the caps are out where touch is the input";
    const std::string status = ReadText(out_ + "/check/" + web.at("statusBefore"));
    EXPECT_NE(status.find("tap the keys below"), std::string::npos) << status;
    EXPECT_EQ(status.find("type on the picture"), std::string::npos) << status;
    EXPECT_EQ(web.at("focusedAfterTap"), web.at("run")) << "a cap's player takes the keys";
    RunOptions options;
    options.keys = ReadText(out_ + "/check/" + web.at("script"));
    options.shots = true;
    const RunResult native = RunProgram("thresh", {SourceDir() + "/" + web.at("picture")}, options);
    EXPECT_EQ(std::stoi(web.at("exitCode")), native.exit_code) << native.err;
    const std::optional<pc::Picture> picture = NativeLastPicture(native.shots_dir);
    ASSERT_TRUE(picture) << native.err;
    EXPECT_EQ(Difference(*picture, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
}

TEST_F(Browser, WithAMouseTheKeyCapsWaitAClickAway) {
    const Results& web = checks_["desktop-caps"];
    ASSERT_EQ(web.count("capsOpen"), 1u) << "no result";
    EXPECT_EQ(web.at("capsOpen"), "0");
    EXPECT_EQ(web.at("typeOnThePicture"), "1");
    EXPECT_EQ(web.at("tapTheKeys"), "0");
    // A cap for each key of the program's keys line, not only those its run's script types.
    std::string caps;
    for (const std::string& key : launcher::CapKeys(launcher::ReadProgramKeys(SourceDir(), *List().Find("brightco")))) {
        caps.append(caps.empty() ? "" : ",").append(key);
    }
    EXPECT_EQ(caps, "1,2,3,4,5,6,Esc");
    EXPECT_EQ(web.at("brightcoCaps"), caps);
}

// Over a slow link the page paints before a byte of the module or of a sample
// comes: those scripts are added after the first paint, a sample's when its player plays.
TEST_F(Browser, NeitherTheModuleNorASampleLoadsBeforeTheFirstPaint) {
    const Results& web = checks_["loading"];
    ASSERT_EQ(web.count("moduleScripts"), 1u) << "no result";
    EXPECT_EQ(web.at("moduleScripts"), "2") << "the module and its bytes, once each";
    EXPECT_EQ(web.at("moduleBeforePaint"), "0");
    EXPECT_EQ(web.at("samplesBeforePlay"), "0");
    EXPECT_EQ(web.at("samplesAfterPlay"), web.at("playedSample") + ".js");
}

// A program waiting for a key changes nothing on its monitor: its player asks for no refresh meanwhile.
TEST_F(Browser, APlayerWaitingForAKeyAsksForNoRefresh) {
    const Results& web = checks_["loading"];
    ASSERT_EQ(web.count("presentsWhileWaiting"), 1u) << "no result";
    EXPECT_EQ(web.at("presentsWhileWaiting"), "0");
}

// A dithered picture shrunk to a card with its pixels picked turns to moire:
// the cards and figures are scaled smoothly, the player alone keeps hard edges.
TEST_F(Browser, PicturesAreScaledSmoothlyAndThePlayerKeepsHardEdges) {
    const Results& web = checks_["loading"];
    ASSERT_EQ(web.count("card"), 1u) << "no result";
    EXPECT_EQ(web.at("card"), "auto");
    EXPECT_EQ(web.at("figure"), "auto");
    EXPECT_EQ(web.at("canvas"), "pixelated");
    EXPECT_EQ(web.at("poster"), "pixelated");
}

TEST_F(Browser, APictureImportedInThePageIsTheNativeImportersFile) {
    const Results& summary = checks_["import"];
    ASSERT_EQ(summary.count("cases"), 1u) << "no result";
    EXPECT_EQ(summary.at("loadedBefore"), "0") << "the importer's module was loaded before a picture was imported";
    EXPECT_EQ(summary.at("errors"), "0") << "errors on the page, or a fetch from outside it (browser.log)";
    ASSERT_EQ(std::stoul(summary.at("cases")), std::size(kImportCases));
    const std::string dir = TempDir();
    const std::string import_dir = out_ + "/import";
    // What the JPEG shows, as near as it can be told: the native import of the lossless picture.
    const std::string truth_file = dir + "/truth.bmp";
    ASSERT_EQ(Import({"--form", "24bit", import_dir + "/photo.png", truth_file}).exit_code, 0);
    const Rgb truth = PillowDecode(truth_file);
    for (const ImportCase& c : kImportCases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.file + " --form " + c.form);
        const Results& web = checks_["import-" + std::string(c.name)];
        ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
        const std::string native_file = dir + "/" + c.name + ".bmp";
        const RunResult native = Import({"--form", c.form, import_dir + "/" + c.file, native_file});
        EXPECT_EQ(web.at("exitCode"), std::to_string(native.exit_code)) << native.err;
        const std::string account = Slurp(out_ + "/check/" + web.at("account"));
        EXPECT_EQ(account.rfind(std::string(c.file) + ": ", 0), 0u) << account;
        EXPECT_EQ(account.find('\n'), std::string::npos) << account;
        if (c.match == Match::kRefused) {
            EXPECT_NE(native.exit_code, 0);
            EXPECT_EQ(web.at("written"), "0");
            // A PNG is read by the native importer's reader: refused in its words.
            if (std::string_view(c.file).ends_with(".png")) {
                EXPECT_NE(native.err.find(account), std::string::npos) << native.err;
            }
            continue;
        }
        ASSERT_EQ(native.exit_code, 0) << native.err;
        ASSERT_EQ(web.at("written"), "1") << account;
        const std::string page_file = out_ + "/check/" + web.at("file");
        if (c.match == Match::kBytes) {
            EXPECT_TRUE(ReadFile(page_file) == ReadFile(native_file)) << "the page's file differs from the native one";
            continue;
        }
        const double page_psnr = Psnr(PillowDecode(page_file), truth);
        const double native_psnr = Psnr(PillowDecode(native_file), truth);
        std::printf("%s: the page's import %.2f dB from the picture, the native one %.2f dB\n", c.name, page_psnr,
                    native_psnr);
        EXPECT_GT(page_psnr, native_psnr - kJpegPsnrMarginDb) << "native " << native_psnr << " dB";
    }
}

// The ways a program ends natively, each as browser_check.js's ENDINGS plays it in the page.
struct NativeEnding {
    const char* name;     // the check's: ending-NAME
    const char* program;
    const char* adapter;  // "" for the default
    const char* keys;
    enum Input { kNoInput, kSampleOfItsRun, kShortPicture, kShortPictureAsIce2, kKeysFile } input;
    bool console_lost;    // standard output a full disk
};
constexpr NativeEnding kNativeEndings[] = {
    {"normal", "tcgrad", "vga", "Esc", NativeEnding::kNoInput, false},
    {"video-mode", "dither2x", "vga", "Esc", NativeEnding::kSampleOfItsRun, false},
    {"runtime-median", "median", "", "Esc", NativeEnding::kShortPicture, false},
    {"runtime-graybuf", "graybuf", "", "Esc", NativeEnding::kShortPicture, false},
    {"runtime-fileview", "fileview", "", "Esc", NativeEnding::kShortPictureAsIce2, false},
    {"console-lost", "tcgrad", "vga", "Esc", NativeEnding::kNoInput, true},
    {"break", "keyecho", "", "Ctrl+Break", NativeEnding::kKeysFile, false},
};

// The text with the console's reason for being lost as "REASON": the page's
// console fails by another error than a full disk.
std::string Normalised(std::string text) {
    const std::string lost = "the console output is lost: ";
    if (const size_t start = text.find(lost); start != std::string::npos) {
        const size_t reason = start + lost.size();
        text.replace(reason, text.find('\n', reason) - reason, "REASON");
    }
    return text;
}

// The native run of RUN's program on FILE, taken as that run takes its
// picture (ICE2.BMP or its argument), with the run's own keys.
RunResult NativeRunOn(int run, const std::string& file) {
    const launcher::ProgramLine& line = List().lines[static_cast<size_t>(run)];
    RunOptions options;
    options.keys = line.keys;
    options.shots = true;
    if (line.call.picture.empty()) return RunProgram(line.name, {file}, options);
    options.working_dir = TempDir();
    fs::copy_file(file, options.working_dir + "/ICE2.BMP");
    return RunProgram(line.name, {}, options);
}

// The player's run of CHECK ended as the native run of its program on FILE, with its last picture.
void ExpectNativeRun(const Results& web, const std::string& out, const std::string& file) {
    const RunResult native = NativeRunOn(std::stoi(web.at("run")), file);
    EXPECT_EQ(std::stoi(web.at("exitCode")), native.exit_code);
    const std::optional<pc::Picture> picture = NativeLastPicture(native.shots_dir);
    ASSERT_TRUE(picture);
    ASSERT_EQ(web.at("shown"), "1");
    EXPECT_EQ(Difference(*picture, CanvasRgb(out + "/check/" + web.at("pixels"))), "");
}

// The importer's account of a picture after its file's name.
std::string AccountAfterName(const std::string& account) {
    const size_t colon = account.find(": ");
    return colon == std::string::npos ? account : account.substr(colon + 2);
}

TEST_F(Browser, APngDroppedOnAFixedLayoutPlayerRunsOnTheNativeImportersFile) {
    const Results& web = checks_["drop-png-fixed"];
    ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
    ASSERT_EQ(PictureFormOfRun(std::stoi(web.at("run"))), "fixed");
    const std::string file = TempDir() + "/photo.bmp";
    ASSERT_EQ(Import({"--form", "fixed", out_ + "/import/photo.png", file}).exit_code, 0);
    // The player says what was done: the importer's own account.
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("note")), Slurp(out_ + "/check/import-png-fixed.txt"));
    ExpectNativeRun(web, out_, file);
}

TEST_F(Browser, ABmpDroppedRunsAsItIsAndTheImportOfferedRunsOnTheNativeImportersFile) {
    const Results& as_it_is = checks_["drop-bmp-as-it-is"];
    const Results& imported = checks_["drop-bmp-imported"];
    ASSERT_EQ(as_it_is.count("exitCode"), 1u) << "no result";
    ASSERT_EQ(imported.count("exitCode"), 1u) << "no result";
    ASSERT_EQ(as_it_is.at("run"), imported.at("run"));
    const std::string form = PictureFormOfRun(std::stoi(imported.at("run")));
    ASSERT_EQ(form, "8bit");
    // A 24-bit BMP, which the 8-bit viewer reads as its own kind would be.
    ExpectNativeRun(as_it_is, out_, out_ + "/import/photo.bmp");
    EXPECT_EQ(Slurp(out_ + "/check/" + as_it_is.at("note")), "photo.bmp: its bytes as they are, as bmp256 itself reads them.");
    // The BMP holds the PNG's pixels: its import is the native import of the PNG.
    const std::string file = TempDir() + "/photo-8bit.bmp";
    ASSERT_EQ(Import({"--form", form, out_ + "/import/photo.png", file}).exit_code, 0);
    const std::string note = Slurp(out_ + "/check/" + imported.at("note"));
    EXPECT_TRUE(note.starts_with("photo.bmp: ")) << note;
    EXPECT_EQ(AccountAfterName(note), AccountAfterName(Slurp(out_ + "/check/import-png-8bit.txt")));
    ExpectNativeRun(imported, out_, file);
}

TEST_F(Browser, EveryEndingOfANativeRunEndsThePlayerAlike) {
    for (const NativeEnding& ending : kNativeEndings) {
        SCOPED_TRACE(ending.name);
        const std::string dir = TempDir();
        std::vector<std::string> args;
        RunOptions options;
        options.keys = ending.keys;
        options.adapter = ending.adapter;
        options.working_dir = dir;
        switch (ending.input) {
            case NativeEnding::kNoInput: break;
            case NativeEnding::kSampleOfItsRun: {
                const auto line = std::find_if(List().lines.begin(), List().lines.end(),
                                               [&](const launcher::ProgramLine& l) { return l.name == ending.program; });
                ASSERT_NE(line, List().lines.end());
                for (const std::string& arg : line->call.args) {
                    args.push_back(SourceDir() + "/" + arg);
                }
                break;
            }
            case NativeEnding::kShortPicture: args.push_back(WriteFile(dir, "short.bmp", ShortPicture())); break;
            case NativeEnding::kShortPictureAsIce2: WriteFile(dir, "ICE2.BMP", ShortPicture()); break;
            case NativeEnding::kKeysFile: args.push_back(dir + "/keys.txt"); break;
        }
        if (ending.console_lost) options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        const RunResult native = RunProgram(ending.program, args, options);
        ASSERT_GE(native.exit_code, 0) << native.err;
        const Results& web = checks_["ending-" + std::string(ending.name)];
        ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
        EXPECT_EQ(web.at("exitCode"), std::to_string(native.exit_code));
        EXPECT_EQ(web.at("state"), "ended");
        EXPECT_EQ(web.at("stopDisabled"), "1") << "the player looks alive";
        EXPECT_EQ(web.at("errors"), "0") << "errors on the page (browser.log)";
        // The text screen holds the native run's output and errors, as a terminal would.
        // A run-time error's line whole, its address the native run's.
        EXPECT_EQ(Normalised(Slurp(out_ + "/check/" + web.at("console"))), Normalised(native.out + native.err));
        launcher::ExitContext context;
        context.program = ending.program;
        context.adapter = ending.adapter;
        const std::string meaning = launcher::ExitMeaning(native.exit_code, context);
        EXPECT_EQ(Slurp(out_ + "/check/ending-" + ending.name + ".status"),
                  "ended with exit code " + std::to_string(native.exit_code) + (meaning.empty() ? "" : ": " + meaning));
    }
    EXPECT_EQ(checks_.count("ending-runtime-fileview"), 1u);
}

TEST_F(Browser, ATrapEndsItsPlayerAloneWithTheModulesCode) {
    // Natively keyecho's t kills the process.
    const std::string dir = TempDir();
    RunOptions options;
    options.keys = "t";
    const RunResult native = RunProgram("keyecho", {dir + "/keys.txt"}, options);
    EXPECT_EQ(native.exit_code, -1) << "not ended by a signal";
    // In the page its player ends with the module's code, and so does Run again; the
    // player started before it still plays (ending-break, above).
    for (const char* name : {"ending-trap", "ending-trap-again"}) {
        SCOPED_TRACE(name);
        const Results& web = checks_[name];
        ASSERT_EQ(web.count("exitCode"), 1u) << "no result";
        EXPECT_EQ(web.at("exitCode"), std::to_string(pc::kModuleFailedExitCode));
        EXPECT_EQ(web.at("state"), "failed");
        EXPECT_EQ(web.at("stopDisabled"), "1") << "the player looks alive";
        EXPECT_EQ(web.at("errors"), "0") << "errors on the page (browser.log)";
        EXPECT_EQ(Slurp(out_ + "/check/" + web.at("console")).rfind("vgalab: the module failed: ", 0), 0u);
        EXPECT_EQ(Slurp(out_ + "/check/" + std::string(name) + ".status")
                      .rfind("ended with exit code " + std::to_string(pc::kModuleFailedExitCode) +
                                 ": the module failed",
                             0),
                  0u);
    }
}

TEST_F(Browser, EveryKeyOfTheWindowWithEveryModifierIsTheWindowsCode) {
    const std::vector<KeyRun> window_keys = WindowKeyRuns();
    if (window_keys.size() == 1 && window_keys[0].strokes.empty()) {
        RecordProperty("window-keys", "no window to compare with: SDL2 was not found");
        return;
    }
    const Results& web = checks_["window-keys"];
    ASSERT_EQ(web.count("runs"), 1u) << "no result";
    ASSERT_EQ(std::stoul(web.at("runs")), window_keys.size());
    ASSERT_GT(window_keys.size(), 1u);
    for (size_t i = 0; i < window_keys.size(); ++i) {
        SCOPED_TRACE(window_keys[i].strokes.substr(0, 60));
        EXPECT_EQ(Slurp(out_ + "/check/window-keys-" + std::to_string(i) + ".txt"), window_keys[i].lines);
    }
}

TEST_F(Browser, ADropOrAChoiceGivesThatPlayerTheKeys) {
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

// ---- The inspector (inspector_checks.js): its runs, each key read held against the native shot ----

// The runs the session inspected, by number, with what it recorded of each.
std::map<int, Results> InspectedRuns(const std::map<std::string, Results>& checks) {
    std::map<int, Results> runs;
    for (const auto& [name, results] : checks) {
        constexpr std::string_view kStart = "inspector-";
        if (name.starts_with(kStart) && std::isdigit(static_cast<unsigned char>(name[kStart.size()]))) {
            runs[std::stoi(name.substr(kStart.size()))] = results;
        }
    }
    return runs;
}

// The native shot of key read READ of RUN (its demo folder's NNN.png).
fs::path NativeShot(const std::string& demo, int run, const std::string& program, int read) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", read);
    return fs::path(demo) / launcher::DemoFolderName(run, program) / name;
}

TEST_F(Browser, TheInspectorsSwatchesAreTheNativeShotsPaletteAtEachKeyRead) {
    const std::map<int, Results> runs = InspectedRuns(checks_);
    ASSERT_FALSE(runs.empty()) << "no result";
    int compared = 0;
    for (const auto& [run, web] : runs) {
        SCOPED_TRACE(web.at("program") + " (run " + std::to_string(run) + ")");
        EXPECT_EQ(web.at("open"), "1");
        EXPECT_EQ(std::stoi(web.at("exitCode")), NativeExitCode(page_, launcher::RunIds(List().lines)[run]));
        const int reads = std::stoi(web.at("reads"));
        EXPECT_FALSE(fs::exists(NativeShot(out_ + "/demo", run, web.at("program"), reads))) << "a key read more natively";
        for (int read = 0; read < reads; ++read) {
            const fs::path shot = NativeShot(out_ + "/demo", run, web.at("program"), read);
            ASSERT_TRUE(fs::exists(shot)) << shot;
            const pc::Picture native = LoadShot(shot.string());
            if (!native.indexed) continue;  // direct colour: the DAC makes no pixel
            const std::string dac = Slurp(out_ + "/check/inspector-" + std::to_string(run) + "-" + std::to_string(read) + ".dac");
            ASSERT_EQ(dac.size(), 256u * 3);
            for (size_t i = 0; i < 256; ++i) {
                for (size_t k = 0; k < 3; ++k) {
                    ASSERT_EQ(static_cast<uint8_t>(dac[3 * i + k]), native.palette[i][k]) << "entry " << i << " at read " << read;
                }
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

TEST_F(Browser, TheInspectorsPlanesAreTheNativeScreenEveryFourthColumn) {
    const std::map<int, Results> runs = InspectedRuns(checks_);
    for (const char* program : {"modexbar", "modexramp", "modexfill", "dblscan"}) {
        SCOPED_TRACE(program);
        const auto it = std::find_if(runs.begin(), runs.end(), [&](const auto& run) { return run.second.at("program") == program; });
        ASSERT_NE(it, runs.end()) << "not inspected";
        const auto& [run, web] = *it;
        ASSERT_EQ(web.at("planes"), "4");
        for (int read = 0; read < std::stoi(web.at("reads")); ++read) {
            const pc::Picture native = LoadShot(NativeShot(out_ + "/demo", run, program, read).string());
            std::vector<uint8_t> rgb;
            pc::PictureToRgb(native, rgb);
            const int width = native.width / 4, height = native.height;
            ASSERT_EQ(std::stoi(web.at("planeWidth")), width);
            ASSERT_EQ(std::stoi(web.at("planeHeight")), height);
            for (int p = 0; p < 4; ++p) {
                const std::string plane = Slurp(out_ + "/check/inspector-" + std::to_string(run) + "-" +
                                                std::to_string(read) + "-plane" + std::to_string(p) + ".rgba");
                ASSERT_EQ(plane.size(), static_cast<size_t>(width) * height * 4);
                int differing = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                        const size_t on_screen = (static_cast<size_t>(y) * native.width + 4 * x + p) * 3;
                        for (size_t k = 0; k < 3; ++k) differing += static_cast<uint8_t>(plane[at + k]) != rgb[on_screen + k];
                    }
                }
                EXPECT_EQ(differing, 0) << "plane " << p << " at read " << read;
            }
        }
    }
}

TEST_F(Browser, TheInspectorNamesEachProgramsMode) {
    struct Named {
        const char* program;
        std::vector<const char*> words;
    };
    const Named named[] = {
        {"bmpcentr", {"VBE 101h", "640 x 480", "banked: 64 KB window, 64 KB steps"}},
        {"svgapix", {"VBE 101h, 640 x 480, 8 bits, banked: 64 KB window, 64 KB steps, bank 2"}},
        {"tcgrad", {"VBE 10Fh", "24 bits", "direct colour"}},
        {"modexbar", {"320 x 400", "unchained", "scan-line doubling off"}},
        {"palgreen", {"mode 13h", "320 x 200", "each line shown twice"}},
        {"dblscan", {"mode 13h", "scan-line doubling off"}},
        {"bankpix", {"chipset mode 5Dh", "bank 2"}},
    };
    const std::map<int, Results> runs = InspectedRuns(checks_);
    for (const Named& expected : named) {
        SCOPED_TRACE(expected.program);
        const auto it = std::find_if(runs.begin(), runs.end(), [&](const auto& run) { return run.second.at("program") == expected.program; });
        ASSERT_NE(it, runs.end()) << "not inspected";
        const std::string words = Slurp(out_ + "/check/inspector-" + std::to_string(it->first) + "-0.txt");
        for (const char* word : expected.words) EXPECT_NE(words.find(word), std::string::npos) << words;
    }
}

TEST_F(Browser, TheInspectorOpensByItsLinkAndLiesBelowThePlayerOnAPhone) {
    const Results& link = checks_["inspector-link"];
    ASSERT_EQ(link.count("open"), 1u) << "no result";
    EXPECT_EQ(link.at("open"), "1");
    EXPECT_EQ(link.at("pressed"), "true");
    EXPECT_EQ(link.at("others"), "1") << "only the linked player's inspector opens";
    const Results& phone = checks_["inspector-phone"];
    ASSERT_EQ(phone.count("below"), 1u) << "no result";
    EXPECT_EQ(phone.at("below"), "1");
    EXPECT_EQ(phone.at("within"), "1");
    EXPECT_EQ(phone.at("pageWidth"), "390") << "nothing wider than the phone";
    EXPECT_GE(std::stoi(phone.at("swatchPx")), 12) << "a swatch big enough to tap";
    EXPECT_GT(std::stoi(phone.at("controls")), 8);
    EXPECT_EQ(phone.at("controlsWithin"), "1") << "every control within the phone's width";
    EXPECT_GE(std::stoi(phone.at("smallestControlPx")), 44) << "every control big enough to tap";
    EXPECT_EQ(phone.at("errors"), "0");
}

TEST_F(Browser, TheInspectorOpenedBeforeARunSaysWhatWillShowThere) {
    const Results& web = checks_["inspector-trace"];
    ASSERT_EQ(web.count("idleWords"), 1u) << "no result";
    const std::string words = Slurp(out_ + "/check/" + web.at("idleWords"));
    EXPECT_NE(words.find("Play"), std::string::npos) << "blank panels, and no word of why: \"" << words << "\"";
}

TEST_F(Browser, OpenInspectorsAskForNoFrameOnceEveryRunIsOver) {
    const Results& web = checks_["inspector-trace"];
    ASSERT_EQ(web.count("framesAsked"), 1u) << "no result";
    EXPECT_EQ(web.at("framesAsked"), "0") << "an idle page kept drawing";
}

TEST_F(Browser, TheInspectorIsOneTemplateClonedAtItsFirstOpen) {
    size_t copies = 0;
    for (size_t at = page_.find("class=\"inspector\""); at != std::string::npos;
         at = page_.find("class=\"inspector\"", at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, 1u) << "the page holds the inspector's markup once";
    const Results& link = checks_["inspector-link"];
    ASSERT_EQ(link.count("inspectors"), 1u) << "no result";
    EXPECT_EQ(link.at("inspectors"), "1") << "only the opened one is made";
    EXPECT_EQ(link.at("tracePanel"), "1") << "its Trace panel comes with it";
}

TEST_F(Browser, ALinkWithAQuarterSpeedStartsItsRunThere) {
    const Results& link = checks_["inspector-link"];
    ASSERT_EQ(link.count("speed"), 1u) << "no result";
    EXPECT_EQ(link.at("speed"), "1/4");
    EXPECT_EQ(link.at("speedChosen"), "4");
}

// The linked run's inspector, at its first key read: the swatch pointed at and the one tapped.
TEST_F(Browser, PointingAtOrTappingASwatchGivesItsIndexAndSixBitColour) {
    const int run = std::stoi(checks_["inspector-link"].at("run"));
    const Results web = InspectedRuns(checks_).at(run);
    ASSERT_EQ(web.count("pointed"), 1u) << "no result";
    const pc::Picture native = LoadShot(NativeShot(out_ + "/demo", run, web.at("program"), 0).string());
    ASSERT_TRUE(native.indexed);
    for (const char* how : {"pointed", "tapped"}) {
        SCOPED_TRACE(how);
        const int entry = std::stoi(web.at(how));
        const std::string line = Slurp(out_ + "/check/inspector-" + std::to_string(run) + "-0-" + how + ".txt");
        char expected[64];
        std::snprintf(expected, sizeof expected, "entry %d (%02Xh): R %d, G %d, B %d of 63", entry, entry,
                      native.palette[entry][0] >> 2, native.palette[entry][1] >> 2, native.palette[entry][2] >> 2);
        EXPECT_TRUE(line.starts_with(expected)) << line << "\nnot " << expected;
    }
}

TEST_F(Browser, TheInspectorMarksTheRegistersThatChanged) {
    const std::map<int, Results> runs = InspectedRuns(checks_);
    const auto it = std::find_if(runs.begin(), runs.end(), [](const auto& run) { return run.second.at("program") == "modexbar"; });
    ASSERT_NE(it, runs.end()) << "not inspected";
    // From mode 13h's set to the key read: chain-4 off, each pixel through the map mask opening its plane.
    const std::string changed = "," + it->second.at("changed0") + ",";
    for (const char* register_key : {",seq_map_mask,", ",seq_memory_mode,", ",crtc_underline,", ",crtc_mode_control,"}) {
        EXPECT_NE(changed.find(register_key), std::string::npos) << changed;
    }
    EXPECT_EQ(changed.find(",attr_mode_control,"), std::string::npos) << changed << ": no change, no mark";
    EXPECT_EQ(it->second.at("marksFaded"), "1") << "the marks stay while the program waits for a key";
}

TEST_F(Browser, TimeToTheNextKeyReadTakesTheKeyTypedAndStopsAtTheNextRead) {
    const std::map<int, Results> runs = InspectedRuns(checks_);
    const auto it = std::find_if(runs.begin(), runs.end(), [](const auto& run) { return run.second.at("program") == "palgreen"; });
    ASSERT_NE(it, runs.end()) << "not inspected";
    const Results& web = it->second;
    ASSERT_EQ(web.count("stepPaused"), 1u) << "no result";
    EXPECT_EQ(web.at("stepTypedWhilePaused"), "1") << "a key typed while paused waits";
    EXPECT_EQ(web.at("stepPaused"), "1");
    EXPECT_EQ(web.at("stepModulePaused"), "1");
    EXPECT_EQ(web.at("stepWaiting"), "1") << "stopped in the key wait";
    // The read it stopped at is the native second shot's (TheInspectorsSwatchesAreTheNativeShotsPaletteAtEachKeyRead).
    EXPECT_EQ(web.at("reads"), "2");
}

// The players' time, Trace and Source panels (time_checks.js): fadeout's run
// linked at 1/16 of its speed with its Trace panel open, paused in its fade,
// stepped one refresh and let go on to its end. Its results and its run's number.
void TimeCheck(const std::map<std::string, Results>& checks, Results* web, int* run) {
    ASSERT_EQ(checks.count("time"), 1u) << "no result";
    *web = checks.at("time");
    *run = std::stoi(web->at("run"));
    ASSERT_EQ(List().lines[static_cast<size_t>(*run)].name, "fadeout");
    EXPECT_EQ(web->at("errors"), "0") << "errors on the page (browser.log)";
}

TEST_F(Browser, TimeASixteenthSpeedFadeEndsAsTheFullSpeedOne) {
    Results web;
    int run = -1;
    ASSERT_NO_FATAL_FAILURE(TimeCheck(checks_, &web, &run));
    EXPECT_EQ(web.at("speed"), "1/16");
    EXPECT_EQ(std::stoi(web.at("exitCode")), NativeExitCode(page_, launcher::RunIds(List().lines)[run]));
    const std::optional<pc::Picture> native = NativeLastPicture(out_ + "/demo/" + launcher::DemoFolderName(run, "fadeout"));
    ASSERT_TRUE(native);
    EXPECT_EQ(Difference(*native, CanvasRgb(out_ + "/check/" + web.at("pixels"))), "");
}

TEST_F(Browser, TimePausedStandsStillAndAStepIsOneRefresh) {
    Results web;
    int run = -1;
    ASSERT_NO_FATAL_FAILURE(TimeCheck(checks_, &web, &run));
    EXPECT_EQ(web.at("pausedAfter"), web.at("pausedBefore"));
    EXPECT_EQ(web.at("pausedAfterUs"), web.at("pausedBeforeUs")) << "the program's clock stands still";
    EXPECT_EQ(std::stoi(web.at("stepped")), std::stoi(web.at("pausedBefore")) + 1);
    EXPECT_EQ(web.at("pausedMark"), "1");
}

// The inspector's clock is the record's: the refresh the step ended on, at its time.
TEST_F(Browser, TimeTheInspectorSaysTheRefreshAndTimeTheStepEndedOn) {
    Results web;
    int run = -1;
    ASSERT_NO_FATAL_FAILURE(TimeCheck(checks_, &web, &run));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", std::stod(web.at("steppedUs")) / 1e6);
    const std::string words = Slurp(out_ + "/check/" + web.at("steppedWords"));
    EXPECT_NE(words.find("refresh " + web.at("stepped") + ", at " + seconds + " s of the program"), std::string::npos)
        << words;
    EXPECT_GT(std::stod(web.at("steppedUs")), 0);
}

TEST_F(Browser, TraceLinkDownloadsTheNativeTrace) {
    Results web;
    int run = -1;
    ASSERT_NO_FATAL_FAILURE(TimeCheck(checks_, &web, &run));
    ASSERT_EQ(web.at("traced"), "1") << "no trace link with the whole trace";
    const launcher::ProgramLine& line = List().lines[static_cast<size_t>(run)];
    RunOptions options;
    options.keys = line.keys;
    options.trace = true;
    std::vector<std::string> args;
    for (const std::string& arg : line.call.args) args.push_back(SourceDir() + "/" + arg);
    const RunResult native = RunProgram(line.name, args, options);
    ASSERT_EQ(native.exit_code, 0) << native.err;
    std::string text;
    for (const std::string& traced : native.trace) text += traced + "\n";
    const std::string page_trace = Slurp(out_ + "/check/" + web.at("trace"));
    EXPECT_EQ(page_trace.size(), text.size());
    EXPECT_TRUE(page_trace == text) << "the page's trace differs from the native --trace";
}

// palread writes one port before its key wait: the panel shows it in the wait and counts it after Stop.
TEST_F(Browser, TracePanelShowsTheLinesBeforeAKeyWaitAndKeepsThemAtStop) {
    const Results& web = checks_["inspector-trace"];
    ASSERT_EQ(web.count("program"), 1u) << "no result";
    RunOptions options;
    options.keys = "Esc";
    options.trace = true;
    const RunResult native = RunProgram(web.at("program"), {}, options);
    ASSERT_EQ(native.exit_code, 0) << native.err;
    ASSERT_EQ(native.trace.size(), 1u);
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("lines")), native.trace[0]);
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("counts")), "1 line: 3C7h 1");
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("stopped")), "The trace up to the stop (1 line)");
}

TEST_F(Browser, SourcePanelShowsTheProgramsOwnFile) {
    Results web;
    int run = -1;
    ASSERT_NO_FATAL_FAILURE(TimeCheck(checks_, &web, &run));
    const std::string file = "palette/fadeout.cpp";
    EXPECT_EQ(web.at("source"), file);
    const std::string text = Slurp(SourceDir() + "/" + file);
    EXPECT_EQ(Slurp(out_ + "/check/" + web.at("sourceText")), text);
    EXPECT_EQ(std::stoul(web.at("sourceLines")), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

}  // namespace
}  // namespace vgalab_test
