// The browser front end: a page's player runs one program on the same machine
// as the native builds, its canvas standing for the monitor and its key queue
// for the keyboard.
//
// The page has one thread, so the program gives it back: it suspends at each
// key wait, and at each port read once a few
// milliseconds have passed since its last turn, be it a retrace wait or a
// long computation, so Stop and the page answer at once (Asyncify: the program
// is plain blocking code, and a worker would need SharedArrayBuffer to block,
// which neither file:// nor a plain static host allows). While it is
// suspended, the page's animation clock asks for the refresh of each retrace
// (Present) unless it waits for a key, when nothing on the monitor can change;
// the keys come in and Stop simply never resumes it. Paused (the program's
// clock, platform/host/clock.h), it stays suspended from its next port read
// until the page lets it go on.
// Each run is a fresh instance of the module: a program's globals start as a
// new process's do.
#include <emscripten.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "exits/exit_meaning.h"
#include "platform/exit_codes.h"
#include "platform/machine.h"
#include "platform/run_program.h"
#include "platform/pc.h"
#include "platform/devices/retrace.h"
#include "platform/devices/scanout.h"
#include "platform/state.h"
#include "platform/host/clock.h"
#include "web/programs.h"

// The page's side (web/player_lib.js).
extern "C" {
// Suspends until a key comes: kind << 8 | code, kind as KeyEvent::Kind.
int vgalab_wait_key();
// Suspends until the page has had its turn; while paused, until the page
// resumes the program or steps it.
void vgalab_yield();
// The picture on the monitor: RGBA, width x height.
void vgalab_show(const uint8_t* rgba, int width, int height);
}

namespace pc {
namespace {

// A running program gives the page its turn this often: the animation clock's
// frames come between, and Stop acts well within a tenth of a second.
constexpr double kYieldEveryMs = 8;

// The input status port follows the page's clock, as it follows the real one in a window.
uint64_t PageWallUs() { return static_cast<uint64_t>(emscripten_get_now() * 1000); }

class BrowserFrontEnd final : public FrontEnd {
public:
    explicit BrowserFrontEnd(Machine& machine) : machine_(machine) { machine_.adapter().SetClock(&clock_); }
    ~BrowserFrontEnd() override { machine_.adapter().SetClock(nullptr); }

    void BeforeModeSet() override { Show(); }  // the last picture of the mode being left
    void OnModeSet() override {
        shown_.clear();
        Show();
    }
    void OnPortRead() override {
        if (clock_.Paused()) {
            while (clock_.Paused()) vgalab_yield();
            last_yield_ms_ = emscripten_get_now();
            return;
        }
        if (emscripten_get_now() - last_yield_ms_ < kYieldEveryMs) return;
        vgalab_yield();
        last_yield_ms_ = emscripten_get_now();
    }
    std::optional<KeyEvent> WaitKey() override {
        Show();  // the picture the key is awaited on, exactly
        FlushTrace();
        const int key = vgalab_wait_key();
        last_yield_ms_ = emscripten_get_now();
        return KeyEvent{static_cast<KeyEvent::Kind>(key >> 8), static_cast<uint8_t>(key)};
    }
    void OnEnd() override { Show(); }

    // The refresh of each retrace begun since the last one shown.
    void Present() {
        const uint64_t retraces = machine_.adapter().RefreshCount();
        if (retraces == retraces_shown_) return;
        retraces_shown_ = retraces;
        machine_.adapter().MarkRefresh();
        Show();
        FlushTrace();
    }
    ProgramClock& clock() { return clock_; }
    const Machine& machine() const { return machine_; }
    RetraceTiming Timing() const { return RetraceTiming(machine_.adapter().RefreshHz()); }

private:
    // The trace's lines so far into its file, where the page reads them.
    void FlushTrace() {
        if (machine_.Tracing()) machine_.FlushTrace();
    }

    // The picture to the canvas when it differs from the one there; text mode shows none.
    void Show() {
        if (!machine_.adapter().IsGraphics() || !Scanout(machine_.adapter(), picture_)) return;
        ToRgba(picture_, rgba_);
        if (picture_.width == shown_width_ && picture_.height == shown_height_ && rgba_ == shown_) return;
        shown_.swap(rgba_);  // rgba_ is written whole again at the next Show
        shown_width_ = picture_.width;
        shown_height_ = picture_.height;
        vgalab_show(shown_.data(), picture_.width, picture_.height);
    }

    // The picture as the canvas takes it, RGBA, in one pass: each refresh of
    // an animation comes here, and the first frame's pass runs unoptimised.
    static void ToRgba(const Picture& picture, std::vector<uint8_t>& rgba) {
        const size_t count = static_cast<size_t>(picture.width) * picture.height;
        rgba.resize(count * 4);
        uint8_t* out = rgba.data();
        const uint8_t* in = picture.pixels.data();
        if (!picture.indexed) {
            for (size_t i = 0; i < count; ++i, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
            return;
        }
        // Each index's four bytes in one word: red lowest, as memory has them.
        static_assert(std::endian::native == std::endian::little);
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = picture.palette[i];
            colours[i] = uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{255} << 24;
        }
        for (size_t i = 0; i < count; ++i, out += 4) std::memcpy(out, &colours[in[i]], 4);
    }

    Machine& machine_;
    ProgramClock clock_{PageWallUs};
    double last_yield_ms_ = emscripten_get_now();
    uint64_t retraces_shown_ = 0;
    Picture picture_;
    std::vector<uint8_t> rgba_, shown_;
    int shown_width_ = 0, shown_height_ = 0;
};

BrowserFrontEnd* g_front_end = nullptr;

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace
}  // namespace pc

extern "C" {

// Runs PROGRAM with the arguments of ARGS (one a line) on ADAPTER, the
// random numbers from SEED when it is not empty, its trace into the file
// TRACE when that is not empty, its clock slowed by SLOWDOWN; the exit
// code, as the process around a native program gives it (frontend/main.cpp).
// kBadSettingExitCode for an unknown program or adapter, kModuleFailedExitCode when
// memory ran out, the message on the console.
EMSCRIPTEN_KEEPALIVE int vgalab_run(const char* program, const char* args, const char* adapter, const char* seed,
                                    const char* trace, int slowdown) {
    const ProgramMainFunction main_block = FindProgram(program);
    pc::RunSettings settings;
    if (*adapter) settings.adapter = adapter;
    pc::AdapterProfile profile;
    if (!main_block || !pc::FindAdapterProfile(settings.adapter, &profile)) {
        std::fprintf(stderr, "vgalab: no program %s or no adapter %s\n", program, settings.adapter.c_str());
        return pc::kBadSettingExitCode;
    }
    if (*seed) settings.seed = std::strtoull(seed, nullptr, 10);
    if (*trace) settings.trace_path = trace;
    std::vector<std::string> words = pc::Lines(args);
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    pc::Machine machine(std::move(settings), profile, static_cast<int>(argv.size()), argv.data());
    pc::BrowserFrontEnd front_end(machine);
    front_end.clock().SetSlowdown(slowdown);
    pc::g_front_end = &front_end;
    // As the native run ends, but the page goes on when memory runs out.
    const int exit_code =
        pc::RunProgram(machine, {.main_block = main_block, .front_end = &front_end, .survive_out_of_memory = true});
    pc::g_front_end = nullptr;
    return exit_code;
}

// The exit code of a run its module could not survive, for the page to end
// the player with when the module itself can no longer say.
EMSCRIPTEN_KEEPALIVE int vgalab_module_failed_exit_code() { return pc::kModuleFailedExitCode; }

// The pace of scripted keys in a player, as in the window.
EMSCRIPTEN_KEEPALIVE int vgalab_watched_key_delay_ms() { return pc::kWatchedKeyDelayMs; }

// The exit code of a run that a bad setting (the page's key script) stops
// before it starts, as a native run ends then.
EMSCRIPTEN_KEEPALIVE int vgalab_bad_setting_exit_code() { return pc::kBadSettingExitCode; }

// Called by the page's animation clock while the program is suspended.
EMSCRIPTEN_KEEPALIVE void vgalab_present() {
    if (pc::g_front_end) pc::g_front_end->Present();
}

// The running machine's state record (platform/state.h) as JSON; "null"
// between runs. The page's inspector reads it at each refresh it shows.
EMSCRIPTEN_KEEPALIVE const char* vgalab_state() {
    static std::string json;
    json = pc::g_current_machine ? pc::MachineStateJson(pc::ReadMachineState(pc::CurrentMachine())) : "null";
    return json.c_str();
}

// The four planes as the CRTC shows them (PlanesInDisplayOrder), made now: the
// state's width / 4 x height bytes a plane, plane 0 first; null outside the
// VGA 256-colour modes.
EMSCRIPTEN_KEEPALIVE const uint8_t* vgalab_state_planes() {
    static std::vector<uint8_t> planes;
    if (!pc::g_current_machine) return nullptr;
    pc::PlanesInDisplayOrder(pc::CurrentMachine().adapter(), planes);
    return planes.empty() ? nullptr : planes.data();
}

// The program's time, while it runs: the page's Pause, Step and speeds. Its
// time and refreshes are the state record's (vgalab_state).
EMSCRIPTEN_KEEPALIVE void vgalab_pause(int paused) {
    if (!pc::g_front_end) return;
    if (paused) {
        pc::g_front_end->clock().Pause();
    } else {
        pc::g_front_end->clock().Resume();
    }
}
EMSCRIPTEN_KEEPALIVE int vgalab_paused() { return pc::g_front_end && pc::g_front_end->clock().Paused(); }
// On to the next retrace's start, then paused: one refresh more.
EMSCRIPTEN_KEEPALIVE void vgalab_step_refresh() {
    if (pc::g_front_end) pc::g_front_end->clock().StepRefresh(pc::g_front_end->Timing());
}
// 1, 4 or 16; 0 for any other, which is not taken.
EMSCRIPTEN_KEEPALIVE int vgalab_set_slowdown(int slowdown) {
    return pc::g_front_end && pc::g_front_end->clock().SetSlowdown(slowdown);
}
// The file the trace is being written to, its lines up to the last refresh
// shown there; empty when the run keeps none.
EMSCRIPTEN_KEEPALIVE const char* vgalab_trace_file() {
    return pc::g_front_end && pc::g_front_end->machine().Tracing() ? pc::g_front_end->machine().TraceFileNow().c_str()
                                                                   : "";
}

// The launcher's words for an exit code; the context as ExitContext has it.
EMSCRIPTEN_KEEPALIVE const char* vgalab_exit_meaning(int exit_code, const char* program, const char* usage,
                                                     const char* sample, const char* picture_path,
                                                     const char* adapter) {
    static std::string meaning;
    meaning = launcher::ExitMeaning(exit_code, {.program = program, .usage = usage, .sample = sample,
                                                .picture_path = picture_path, .adapter = adapter});
    return meaning.c_str();
}

}  // extern "C"
