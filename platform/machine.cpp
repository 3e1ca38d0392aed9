#include "platform/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/pc.h"
#include "platform/outputs/png.h"
#include "platform/devices/scanout.h"

namespace pc {
namespace {

constexpr size_t kShotNumberDigits = 3;  // at least: 000.png, then 1000.png after 999

}  // namespace

Machine* g_current_machine = nullptr;
void SetCurrentMachine(Machine* machine) {
    g_current_machine = machine;
    Adapter::MakeCurrent(machine ? &machine->adapter() : nullptr);
}

Machine::Machine(RunSettings settings, AdapterProfile profile, int argc, char** argv)
    : settings_(std::move(settings)), adapter_(std::move(profile)), bios_data_(256, 0) {
    bios_data_[kBiosVideoModeOffset] = 0x03;
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
    if (args_.empty()) args_.emplace_back("");
    if (settings_.keys) {
        use_script_ = true;
        script_.assign(settings_.keys->begin(), settings_.keys->end());
    }
    random_.seed(settings_.seed.value_or(0));
    if (!settings_.trace_path.empty()) trace_ = std::make_unique<TraceWriter>(settings_.trace_path);
    if (!settings_.record_path.empty()) recorder_ = Recorder::Open(settings_.record_path, &record_error_);
    if (recorder_ && settings_.aspect_shots) recorder_->EnlargeToAspect();
}

Machine::~Machine() = default;

std::string Machine::Argument(int n) const {
    if (n < 0 || n >= static_cast<int>(args_.size())) return "";
    return args_[static_cast<size_t>(n)];
}

std::optional<KeyEvent> Machine::NextKey() {
    if (front_end_) {
        if (auto key = front_end_->WaitKey()) return key;
    }
    if (use_script_) {
        if (script_.empty()) return std::nullopt;
        KeyEvent key = script_.front();
        script_.pop_front();
        return key;
    }
    // No script: keys are the bytes of standard input; its end ends the script.
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return std::nullopt;
    if (byte == '\n') byte = 13;  // a line end typed on a terminal is the Enter key
    return KeyEvent::Char(byte);
}

uint8_t Machine::WaitForKey() {
    FlushConsole();
    WriteShot(false);
    if (!pending_codes_.empty()) {
        uint8_t code = pending_codes_.front();
        pending_codes_.pop_front();
        return code;
    }
    if (recorder_) recorder_->AddNow(adapter_);  // the picture while the key is awaited
    std::optional<KeyEvent> key = NextKey();
    if (!key) {
        std::fprintf(stderr, "vgalab: no keys left to read: ending as Ctrl-Break\n");
        key = KeyEvent::Break();
    }
    if (recorder_ && key->kind != KeyEvent::Kind::Break) {
        recorder_->PauseForKey(settings_.key_delay_ms.value_or(kRecordKeyPauseMs));
    }
    switch (key->kind) {
        case KeyEvent::Kind::Break:
            ConsoleWrite(std::string("^C") + kLineEnd);
            throw ProgramEnd{kBreakExitCode};
        case KeyEvent::Kind::Extended:
            pending_codes_.push_back(key->code);
            return 0;
        case KeyEvent::Kind::Char:
            break;
    }
    return key->code;
}

void Machine::ConsoleWrite(const std::string& text) {
    for (const char c : text) {
        if (console_cr_held_) {
            console_cr_held_ = false;
            if (c != '\n') console_ += '\r';
        }
        if (c == '\r') {
            console_cr_held_ = true;
        } else {
            console_ += c;
        }
    }
    if (console_.size() > 4096) FlushConsole();
}

void Machine::ConsoleClear() {
    // Only a terminal has a screen to clear; a file or pipe keeps just the text.
    if (::isatty(STDOUT_FILENO)) ConsoleWrite("\x1b[H\x1b[2J");
}

void Machine::FlushConsole() {
    if (console_.empty()) return;
    if (console_closed_) {
        if (!console_lost_) std::fprintf(stderr, "vgalab: the console output is lost: standard output is closed\n");
        console_lost_ = true;
        console_.clear();
        return;
    }
    // A reader that has gone (a pipe closed early) wants no more text; any
    // other failure, a full disk say, loses what the program wrote.
    const bool written = std::fwrite(console_.data(), 1, console_.size(), stdout) == console_.size();
    if ((std::fflush(stdout) != 0 || !written) && errno != EPIPE && !console_lost_) {
        std::fprintf(stderr, "vgalab: the console output is lost: %s\n", std::strerror(errno));
        console_lost_ = true;
    }
    console_.clear();
}

void Machine::SeedRandomFromClock() {
    if (settings_.seed) {
        random_.seed(*settings_.seed);
        return;
    }
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    random_.seed(static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(::getpid()) << 32));
}

uint16_t Machine::Random(uint16_t n) {
    if (n == 0) return 0;
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t r;
    do {
        r = random_();
    } while (r >= limit);
    return static_cast<uint16_t>(r % n);
}

void Machine::WriteShot(bool final) {
    if (settings_.shots_dir.empty() || !adapter_.IsGraphics()) return;
    Picture picture;
    if (!Scanout(adapter_, picture)) return;
    char name[32];
    if (final) {
        std::snprintf(name, sizeof name, "%s", kFinalShotName);
    } else {
        std::snprintf(name, sizeof name, "%0*d.png", static_cast<int>(kShotNumberDigits), shot_number_++);
    }
    WriteShotFile(picture, name);
}

int Machine::EndingExitCode(int exit_code) const {
    if (OutputsComplete()) return exit_code;
    std::fprintf(stderr, "vgalab: ending with %d, an output lost, in place of the program's exit code %d\n",
                 kOutputLostExitCode, exit_code);
    return kOutputLostExitCode;
}

bool Machine::IsShotName(const std::string& name) {
    if (name == kFinalShotName || name == kLastShotName) return true;
    if (!name.ends_with(".png") || name.size() < kShotNumberDigits + 4) return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

void Machine::BeforeModeSet() {
    // The picture the mode set replaces: the last one of a run that ends in text mode.
    if (!settings_.shots_dir.empty() && adapter_.IsGraphics()) {
        Picture picture;
        if (Scanout(adapter_, picture)) WriteShotFile(picture, kLastShotName);
    }
    if (front_end_) front_end_->BeforeModeSet();
}

void Machine::WriteShotFile(const Picture& picture, const char* name) {
    std::string error;
    if (!WritePng(picture, settings_.shots_dir + "/" + name, &error, settings_.aspect_shots)) {
        // Said once; the end of the run counts the rest.
        if (shots_lost_++ == 0) std::fprintf(stderr, "vgalab: shot %s lost: %s\n", name, error.c_str());
    }
}

void Machine::CloseTrace() {
    if (!trace_ || !trace_->IsOpen()) return;
    std::string why;
    if (!trace_->Close(&why)) {
        std::fprintf(stderr, "vgalab: the trace %s is lost: %s\n", settings_.trace_path.c_str(), why.c_str());
        trace_lost_ = true;
    }
}

void Machine::RecordLive() {
    if (recorder_) recorder_->GoLive(adapter_);
}

void Machine::RecordShown(const Picture* picture) {
    if (recorder_) recorder_->AddShown(picture, adapter_);
}

void Machine::FinishRecording() {
    if (!recorder_) return;
    std::string error;
    if (!recorder_->FinishNow(adapter_, &error)) {
        std::fprintf(stderr, "vgalab: the recording %s is lost: %s\n", settings_.record_path.c_str(), error.c_str());
        record_lost_ = true;
    }
    recorder_.reset();
}

void Machine::Finish() {
    if (finished_) return;
    finished_ = true;
    WriteShot(true);
    FinishRecording();
    if (console_cr_held_) console_ += '\r';  // no line end after all
    console_cr_held_ = false;
    FlushConsole();
    CloseTrace();
    if (shots_lost_ > 1) std::fprintf(stderr, "vgalab: %d shots lost in all\n", shots_lost_);
    if (front_end_) front_end_->OnEnd();
}

}  // namespace pc
