#include "platform/machine.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/output_file.h"
#include "platform/pc.h"
#include "platform/png.h"
#include "platform/scanout.h"
#include "platform/settings_names.h"

namespace pc {
Machine* g_current_machine = nullptr;
void SetCurrentMachine(Machine* machine) {
    g_current_machine = machine;
    Adapter::MakeCurrent(machine ? &machine->adapter() : nullptr);
}

namespace {

// Digits and nothing else: no sign, no blanks, which strtoull would take.
bool PlainDigits(const char* v) {
    if (*v == '\0') return false;
    for (const char* p = v; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    }
    return true;
}

}  // namespace

bool SettingsFromEnvironment(RunSettings* settings, std::string* error) {
    auto get = [](const char* name) -> const char* { return std::getenv(name); };
    if (const char* v = get(kAdapterVariable); v && *v) {
        AdapterProfile profile;
        if (!FindAdapterProfile(v, &profile)) {
            *error = std::string(kAdapterVariable) + ": unknown adapter '" + v + "' (known: " +
                     AdapterProfileNames() + ")";
            return false;
        }
        settings->adapter = v;
    }
    if (const char* v = get(kKeysVariable)) {
        std::vector<KeyEvent> keys;
        std::string why;
        if (!ParseKeyScript(v, &keys, &why)) {
            *error = std::string(kKeysVariable) + ": " + why;
            return false;
        }
        settings->keys = std::move(keys);
    }
    if (const char* v = get(kShotsVariable); v && *v) {
        std::string why;
        if (!MakeDirectories(v, &why)) {
            *error = std::string(kShotsVariable) + ": " + why;
            return false;
        }
        settings->shots_dir = v;
    }
    if (const char* v = get(kTraceVariable); v && *v) settings->trace_path = v;
    if (const char* v = get(kRecordVariable); v && *v) settings->record_path = v;
    if (const char* v = get(kSeedVariable); v && *v) {
        errno = 0;
        const unsigned long long seed = std::strtoull(v, nullptr, 10);
        if (!PlainDigits(v) || errno != 0) {
            *error = std::string(kSeedVariable) + ": not a whole number from 0 to 2^64-1: '" + v + "'";
            return false;
        }
        settings->seed = seed;
    }
    // Yes or no: -1 when unset.
    auto flag = [&](const char* name, int* out) {
        *out = -1;
        const char* v = get(name);
        if (!v || !*v) return true;
        const std::string s = v;
        if (s == "1" || s == "yes" || s == "true") {
            *out = 1;
        } else if (s == "0" || s == "no" || s == "false") {
            *out = 0;
        } else {
            *error = std::string(name) + ": expected 1 or 0, got '" + s + "'";
            return false;
        }
        return true;
    };
    int headless = -1, window = -1, aspect_shots = -1;
    if (!flag(kHeadlessVariable, &headless) || !flag(kWindowVariable, &window)) return false;
    if (!flag(kAspectShotsVariable, &aspect_shots)) return false;
    settings->aspect_shots = aspect_shots == 1;
    if (headless == 1 && window == 1) {
        *error = std::string(kHeadlessVariable) + "=1 and " + kWindowVariable + "=1 ask for no window and for one";
        return false;
    }
    if (window == 1) {
        settings->view = RunSettings::View::Window;
    } else if (headless == 1) {
        settings->view = RunSettings::View::Headless;
    }
    if (const char* v = get(kKeyDelayVariable); v && *v) {
        errno = 0;
        const long ms = std::strtol(v, nullptr, 10);
        if (!PlainDigits(v) || errno != 0 || ms > 60000) {
            *error = std::string(kKeyDelayVariable) + ": not a whole number of milliseconds from 0 to 60000: '" + v + "'";
            return false;
        }
        settings->key_delay_ms = static_cast<int>(ms);
    }
    return true;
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
    if (!settings_.trace_path.empty()) OpenTrace();
    if (!settings_.record_path.empty()) recorder_ = Recorder::Open(settings_.record_path, &record_error_);
    if (recorder_ && settings_.aspect_shots) recorder_->EnlargeToAspect();
}

Machine::~Machine() {
    if (trace_) {
        // Not finished: the run never got going, so no trace stands.
        std::fclose(trace_);
        if (trace_writing_ != settings_.trace_path) std::remove(trace_writing_.c_str());
    }
}

void Machine::OpenTrace() {
    const std::string& path = settings_.trace_path;
    const bool in_place = WritesInPlace(path);
    if (!in_place && !MakeParentDirectories(path, &trace_error_)) return;
    trace_writing_ = in_place ? path : TemporaryName(path, ".part");
    trace_ = std::fopen(trace_writing_.c_str(), "w");
    if (!trace_) {
        trace_error_ = "cannot write " + trace_writing_ + ": " + std::strerror(errno);
        return;
    }
    std::setvbuf(trace_, nullptr, _IOFBF, 1 << 16);
}

void Machine::TraceLine(const char* line) {
    std::fputs(line, trace_);
    std::fputc('\n', trace_);
}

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
    if (recorder_) recorder_->AddFrom(adapter_, RecordNowUs());  // the picture while the key is awaited
    std::optional<KeyEvent> key = NextKey();
    if (!key) {
        std::fprintf(stderr, "vgalab: no keys left to read: ending as Ctrl-Break\n");
        key = KeyEvent::Break();
    }
    if (recorder_ && !record_live_ && key->kind != KeyEvent::Kind::Break) {
        // Headless, the picture before a key stands for the key's pause.
        record_pause_us_ += static_cast<uint64_t>(settings_.key_delay_ms.value_or(kRecordKeyPauseMs)) * 1000;
    }
    switch (key->kind) {
        case KeyEvent::Kind::Break:
            ConsoleWrite(std::string("^C") + kLineEnd);
            throw ProgramEnd{255};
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
        std::snprintf(name, sizeof name, "final.png");
    } else {
        std::snprintf(name, sizeof name, "%03d.png", shot_number_++);
    }
    WriteShotFile(picture, name);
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
    if (!trace_) return;
    const bool written = std::fflush(trace_) == 0 && !std::ferror(trace_);
    const int write_errno = errno;
    const bool closed = std::fclose(trace_) == 0;
    trace_ = nullptr;
    const bool in_place = trace_writing_ == settings_.trace_path;
    if (written && closed && (in_place || std::rename(trace_writing_.c_str(), settings_.trace_path.c_str()) == 0)) {
        return;
    }
    if (!in_place) std::remove(trace_writing_.c_str());
    std::fprintf(stderr, "vgalab: the trace %s is lost: %s\n", settings_.trace_path.c_str(),
                 std::strerror(written ? errno : write_errno));
    trace_lost_ = true;
}

uint64_t Machine::RecordNowUs() const {
    if (!record_live_) return adapter_.StatusPollUs() + record_pause_us_;
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                             record_live_origin_);
    return record_live_base_us_ + static_cast<uint64_t>(since.count());
}

void Machine::RecordRetrace() {
    // A frame at each retrace start, as the monitor shows one.
    recorder_->AddFrom(adapter_, RecordNowUs());
    record_next_us_ = RetraceTiming(adapter_.RefreshHz()).NextRetraceUs(adapter_.StatusPollUs());
}

void Machine::RecordLive() {
    if (!recorder_ || record_live_) return;
    record_live_base_us_ = RecordNowUs();
    record_live_origin_ = std::chrono::steady_clock::now();
    record_live_ = true;
    record_next_us_ = 0;  // the status port follows the live view's clock from now on
}

void Machine::RecordShown(const Picture* picture) {
    if (recorder_ && record_live_) recorder_->Add(picture, RecordNowUs());
}

void Machine::FinishRecording() {
    if (!recorder_) return;
    recorder_->AddFrom(adapter_, RecordNowUs());
    std::string error;
    if (!recorder_->Finish(RecordNowUs(), &error)) {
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
