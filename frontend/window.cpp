// The window front end. On the program's thread it turns the picture into
// the window's pixels and chooses how to wait for a key; on the window's
// thread it runs SDL: the window, its events, the texture upload and the
// drawing, full screen. The two threads meet only in the hand-over
// (handover.cpp, whose comment tells how a refresh goes across).
#include "frontend/window.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>

#include "frontend/console.h"
#include "frontend/handover.h"
#include "frontend/layout.h"
#include "frontend/terminal.h"
#include "frontend/window_keys.h"
#include "frontend/window_manager.h"
#include "frontend/window_module.h"
#include "platform/devices/monitor.h"
#include "platform/devices/retrace.h"
#include "platform/devices/scanout.h"
#include "platform/exit_codes.h"
#include "platform/host/settings.h"
#include "platform/host/clock.h"

namespace pc {
namespace {


// How often a paused program looks whether the window was closed.
constexpr int kPausedLookMs = 20;

// What the title adds for the program's time: nothing at full speed.
std::string TimeNote(ProgramClock& clock) {
    const bool paused = clock.Paused();
    const int slowdown = clock.Slowdown();
    if (!paused && slowdown == 1) return "";
    const std::string speed = slowdown == 1 ? "" : "1/" + std::to_string(slowdown) + " speed";
    return " (" + std::string(paused ? "paused" : "") + (paused && !speed.empty() ? ", " : "") + speed + ")";
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only these drivers put a window in front of the user.
bool ShowsAWindow(const char* driver) {
    if (driver == nullptr) return false;
    const std::string name = driver;
    return name == "x11" || name == "wayland";
}

class WindowFrontEnd final : public FrontEnd, public RefreshSink {
public:
    explicit WindowFrontEnd(Machine& machine)
        : machine_(machine), program_(BaseName(machine.Argument(0))), handover_([this] { PushWakeEvent(); }) {}
    ~WindowFrontEnd() override { Stop(); }

    bool Start(std::string* error);

    void OnModeSet() override;
    std::optional<KeyEvent> WaitKey() override;
    void OnEnd() override { Stop(); }
    void OnPortRead() override;
    void OnRefreshDue() override {
        handover_.ThrowIfClosed();
        Present();
    }

private:
    // ---- The program's thread ----
    void Present();
    void PushWakeEvent();
    void Stop();

    // ---- The window's thread ----
    void Run();
    void HandleEvent(const SDL_Event& event);
    bool TakePosted();  // false when told to stop
    void OpenWindow();
    void CloseWindow();
    void ToggleFullscreen();
    void OnTimeKey(TimeKey key);
    void ShowTitle();
    void Redraw();
    void OnClose();

    Machine& machine_;
    const std::string program_;
    // The status port's and the refreshes' clock, both threads'; the window's keys pause, step and slow it.
    ProgramClock clock_;
    std::atomic<bool> pause_at_key_read_ = false;
    Handover handover_;
    std::unique_ptr<TerminalKeyboard> terminal_;
    std::optional<KeyPacer> pacer_;
    uint32_t wake_event_ = 0;  // set before the start is reported, read after
    std::thread thread_;

    // The program's thread only.
    Picture picture_;
    std::vector<uint32_t> refresh_, last_refresh_;
    int last_w_ = 0, last_h_ = 0;
    bool showing_ = false;

    // The window's thread only.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RefreshRenderer> refresh_renderer_;
    WindowWish wish_;
    std::string shown_title_;
    bool need_upload_ = false, need_draw_ = false;
    bool fullscreen_ = false;
    bool covering_display_ = false;  // full screen done by hand, windowed_ the geometry to go back to
    SDL_Rect windowed_{};
    bool text_taken_ = false;  // the last key press gave a key: its text event is not a second one
};

bool WindowFrontEnd::Start(std::string* error) {
    if (!handover_.Open(error)) return false;
    // Signals are for the program's thread: the window's thread and every
    // thread it starts keep them blocked.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE}) sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    thread_ = std::thread(&WindowFrontEnd::Run, this);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (std::string why = handover_.WaitStarted(); !why.empty()) {
        *error = std::move(why);
        thread_.join();
        return false;
    }
    machine_.adapter().SetClock(&clock_);
    machine_.adapter().SetRefreshSink(this);
    machine_.RecordLive();  // a recording shows what the window shows, in real time
    if (machine_.settings().keys) {
        if (const int ms = machine_.settings().key_delay_ms.value_or(kWatchedKeyDelayMs); ms > 0) pacer_.emplace(ms);
    } else {
        terminal_ = TerminalKeyboard::Open();
        handover_.SetTerminal(terminal_.get());
    }
    return true;
}

void WindowFrontEnd::Stop() {
    if (thread_.joinable()) {
        handover_.Stop();
        thread_.join();
        machine_.adapter().SetRefreshSink(nullptr);
        machine_.adapter().SetClock(nullptr);
    }
    handover_.SetTerminal(nullptr);
    terminal_.reset();
}

void WindowFrontEnd::PushWakeEvent() {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
}

void WindowFrontEnd::OnModeSet() {
    last_refresh_.clear();
    if (machine_.adapter().IsGraphics()) {
        showing_ = true;
        Present();
    } else if (showing_) {
        // Back in text mode the terminal is the screen.
        showing_ = false;
        machine_.RecordShown(nullptr);
        handover_.PostTextMode();
    }
}

void WindowFrontEnd::Present() {
    if (!showing_) return;
    const Adapter& adapter = machine_.adapter();
    if (!Scanout(adapter, picture_)) return;
    PictureToXrgb(picture_, refresh_);
    if (picture_.width == last_w_ && picture_.height == last_h_ && refresh_.size() == last_refresh_.size() &&
        std::memcmp(refresh_.data(), last_refresh_.data(), refresh_.size() * sizeof(uint32_t)) == 0) {
        return;  // the display has this one
    }
    last_refresh_ = refresh_;
    machine_.RecordShown(&picture_);
    last_w_ = picture_.width;
    last_h_ = picture_.height;
    const uint16_t mode = machine_.CurrentVbeMode() ? machine_.CurrentVbeMode() : machine_.BiosData(0x49);
    handover_.PostRefresh(&refresh_, picture_.width, picture_.height,
                          WindowTitle(program_, mode, picture_, adapter.Kind()), adapter.RefreshHz());
}

// A paused program waits here, at its next status poll or other port read,
// until the window's keys let it go on; a closed window still ends it.
void WindowFrontEnd::OnPortRead() {
    while (clock_.Paused()) {
        handover_.WaitForWord(kPausedLookMs);
        handover_.ThrowIfClosed();
    }
}

std::optional<KeyEvent> WindowFrontEnd::WaitKey() {
    handover_.ThrowIfClosed();
    if (pause_at_key_read_.exchange(false)) {
        clock_.Pause();
        PushWakeEvent();  // for the title
    }
    Present();
    if (handover_.TakeBreak()) return KeyEvent::Break();
    if (machine_.settings().keys) {
        if (!pacer_) return std::nullopt;
        // The script's next key, once its time has come.
        while (const int ms = pacer_->RemainingMs()) {
            handover_.WaitForWord(ms);
            handover_.ThrowIfClosed();
            if (handover_.TakeBreak()) return KeyEvent::Break();
        }
        pacer_->KeyGone();
        return std::nullopt;
    }
    if (!showing_) {
        if (!terminal_) return std::nullopt;  // standard input as bytes
        for (;;) {
            bool woken = false;
            std::optional<KeyEvent> key = terminal_->Read(handover_.WakeFd(), &woken);
            if (!woken) return key;
            handover_.WaitForWord(0);
            handover_.ThrowIfClosed();
            if (handover_.TakeBreak()) return KeyEvent::Break();
        }
    }
    return handover_.WaitKey();
}

// ---- The window's thread ----

void WindowFrontEnd::Run() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    std::string why = ok ? "" : SDL_GetError();
    if (ok && !ShowsAWindow(SDL_GetCurrentVideoDriver())) {
        // Without a reachable display SDL falls back to a driver whose
        // windows nobody sees: that is no window at all.
        why = std::string("the display cannot be reached: SDL would use its '") + SDL_GetCurrentVideoDriver() +
              "' driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ok = false;
    }
    if (ok) wake_event_ = SDL_RegisterEvents(1);
    handover_.Started(why);
    if (!ok) return;

    for (;;) {
        int timeout_ms = -1;
        uint64_t boundary = 0;
        const bool refreshes_wanted = window_ && !handover_.WaitingForKey() && !handover_.IsClosed();
        if (refreshes_wanted) {
            // The next refresh is due when the retrace starts, as the input status port shows it.
            boundary = RetraceTiming(wish_.refresh_hz).NextRetraceUs(clock_.NowUs());
            // Paused, the next key says when.
            const std::optional<uint64_t> wall_us = clock_.WallUsUntil(boundary);
            timeout_ms = wall_us ? static_cast<int>((*wall_us + 999) / 1000) : -1;
        }
        if (handover_.IsClosed()) timeout_ms = 50;
        SDL_Event event;
        const bool got = timeout_ms < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, timeout_ms) != 0;
        handover_.DisplayWoken();
        if (got) {
            HandleEvent(event);
            while (SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (!TakePosted()) break;
        ShowTitle();
        if (refreshes_wanted && clock_.NowUs() >= boundary) machine_.adapter().RequestRefresh();
        if (handover_.CloseIgnored(std::chrono::steady_clock::now())) {
            // The program is busy without touching the machine: end it from here.
            RestoreTerminalNow();
            std::fflush(stdout);
            ::_exit(kBreakExitCode);
        }
        Redraw();
    }
    CloseWindow();
    // No SDL_Quit: it would unload the libraries SDL opened (D-Bus, GL) with
    // their one-time allocations still held, and the process ends right after.
}

bool WindowFrontEnd::TakePosted() {
    if (!handover_.Take(&wish_)) return false;
    if (wish_.new_pixels) need_upload_ = true;
    if (wish_.want_window && !window_) OpenWindow();
    if (!wish_.want_window && window_) CloseWindow();
    return true;
}

void WindowFrontEnd::ShowTitle() {
    if (!window_ || wish_.title.empty()) return;
    const std::string title = wish_.title + TimeNote(clock_);
    if (title == shown_title_) return;
    SDL_SetWindowTitle(window_, title.c_str());
    shown_title_ = title;
}

void WindowFrontEnd::OnTimeKey(TimeKey key) {
    switch (key) {
        case TimeKey::PauseResume:
            if (clock_.Paused()) {
                clock_.Resume();
            } else {
                clock_.Pause();
            }
            pause_at_key_read_ = false;
            break;
        case TimeKey::StepRefresh:
            pause_at_key_read_ = false;
            if (wish_.refresh_hz > 0) clock_.StepRefresh(RetraceTiming(wish_.refresh_hz));
            break;
        case TimeKey::StepToKeyRead:
            pause_at_key_read_ = true;
            clock_.Resume();
            break;
        case TimeKey::Slower: {
            const auto at = std::find(std::begin(kClockSlowdowns), std::end(kClockSlowdowns), clock_.Slowdown());
            clock_.SetSlowdown(at + 1 < std::end(kClockSlowdowns) ? at[1] : kClockSlowdowns[0]);
            break;
        }
    }
}

void WindowFrontEnd::OpenWindow() {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    int w = 0, h = 0;
    const int picture_w = wish_.width > 0 ? wish_.width : 320;
    InitialWindowSize(picture_w, usable.w, usable.h, picture_w <= 320 ? 3 : 2, &w, &h);
    // Hidden until it can draw: the renderer may make the window anew (for
    // OpenGL), and keys typed into the first one would be lost.
    window_ = SDL_CreateWindow(wish_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        std::fprintf(stderr, "vgalab: cannot open the window: %s\n", SDL_GetError());
        return;
    }
    shown_title_ = wish_.title;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::fprintf(stderr, "vgalab: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    refresh_renderer_ = std::make_unique<RefreshRenderer>(renderer_);
    fullscreen_ = covering_display_ = false;
    need_upload_ = need_draw_ = true;
    Redraw();
    SDL_ShowWindow(window_);
}

void WindowFrontEnd::CloseWindow() {
    refresh_renderer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    shown_title_.clear();
}

void WindowFrontEnd::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    if (!window_) return;
    if (!covering_display_ && (!fullscreen_ || WindowManagerRuns(window_))) {
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // No window manager acts on a full-screen request, though SDL takes the
    // display's size for the window's: the window itself covers the display.
    if (fullscreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect bounds{0, 0, windowed_.w, windowed_.h};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        covering_display_ = true;
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        covering_display_ = false;
    }
    need_draw_ = true;
}

void WindowFrontEnd::Redraw() {
    if (!window_ || wish_.width <= 0) return;
    if (need_upload_) {
        refresh_renderer_->Upload(wish_.pixels.data(), wish_.width, wish_.height);
        need_upload_ = false;
        need_draw_ = true;
    }
    if (!need_draw_) return;
    refresh_renderer_->Draw();
    need_draw_ = false;
}

void WindowFrontEnd::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: OnClose(); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: OnClose(); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                    need_draw_ = true;
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = event.key.keysym;
            if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
                ToggleFullscreen();
                text_taken_ = true;
                break;
            }
            if (const std::optional<TimeKey> time_key = TimeKeyFromSdl(k.sym, k.mod)) {
                OnTimeKey(*time_key);
                text_taken_ = true;
                break;
            }
            const std::optional<KeyEvent> key = KeyFromSdl(k.sym, k.mod);
            text_taken_ = key.has_value();
            if (key) handover_.PushKey(*key);
            break;
        }
        case SDL_TEXTINPUT: {
            if (text_taken_) {
                text_taken_ = false;
                break;
            }
            std::vector<KeyEvent> keys;
            KeysFromText(event.text.text, &keys);
            for (const KeyEvent& key : keys) handover_.PushKey(key);
            break;
        }
        default: break;
    }
}

void WindowFrontEnd::OnClose() {
    if (!handover_.Close(std::chrono::steady_clock::now())) return;
    CloseWindow();
    machine_.adapter().RequestRefresh();  // the program's next touch of the machine ends it
}

}  // namespace

RefreshRenderer::~RefreshRenderer() {
    if (texture_) SDL_DestroyTexture(texture_);
}

bool RefreshRenderer::Upload(const uint32_t* pixels, int width, int height) {
    if (!texture_ || width != width_ || height != height_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        width_ = width;
        height_ = height;
    }
    return SDL_UpdateTexture(texture_, nullptr, pixels, width * 4) == 0;
}

void RefreshRenderer::Draw() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
        const Rect r = PictureRect(out_w, out_h, width_, height_);
        const SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace pc

pc::FrontEnd* vgalab_open_window(pc::Machine& machine, std::string* error) {
    auto window = std::make_unique<pc::WindowFrontEnd>(machine);
    if (!window->Start(error)) return nullptr;
    return window.release();
}
