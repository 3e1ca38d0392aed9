/*
 * Drives a run from its key reads to its closed outputs. Keys come from the front end first and
 * then from KeyScript; WaitForKey turns each into the one or two codes a program reads, and a
 * break leaves it as a thrown ProgramEnd. Shots are taken at key reads, before mode sets and at
 * the end. EndingExitCode relies on the loss flags, so it belongs after Finish.
 */
#include "platform/machine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/pc.h"
#include "platform/state.h"

namespace pc {

Machine* g_current_machine = nullptr;
void SetCurrentMachine(Machine* machine) {
    g_current_machine = machine;
    // The adapter has a current pointer of its own, moved here too so that both name the same PC.
    Adapter::MakeCurrent(machine ? &machine->adapter() : nullptr);
}

// settings_ is declared before the members built from it, so they read the moved-in copy and not
// the emptied parameter.
Machine::Machine(RunSettings settings, AdapterProfile profile, int argc, char** argv)
    : settings_(std::move(settings)),
      adapter_(std::move(profile)),
      bios_data_(256, 0),
      keys_(settings_.keys),
      shots_(settings_.shots_dir, ShotFormats().front(), settings_.aspect_shots),
      trace_(settings_.trace_path),
      recording_(settings_.record_path, settings_.aspect_shots) {
    bios_data_[kBiosVideoModeOffset] = 0x03;
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
    // Keeps ArgumentCount, the size less one, from falling to -1.
    if (args_.empty()) args_.emplace_back("");
    // Without a seed the sequence starts from 0 and repeats from run to run until
    // SeedRandomFromClock is called.
    random_.seed(settings_.seed.value_or(0));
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
    return keys_.Next();
}

uint8_t Machine::WaitForKey() {
    ++report_.key_reads;
    FlushConsole();
    TakeShot(ShotName::Kind::Numbered);
    // Second half of an extended key: Up returns 0, and the next call returns 72 from here without
    // taking another key.
    if (!pending_codes_.empty()) {
        uint8_t code = pending_codes_.front();
        pending_codes_.pop_front();
        return code;
    }
    Recorder* recorder = recording_.recorder();
    if (recorder) recorder->AddNow(adapter_);  // the picture while the key is awaited
    std::optional<KeyEvent> key = NextKey();
    if (!key) {
        std::fprintf(stderr, "vgalab: no keys left to read: ending as Ctrl-Break\n");
        key = KeyEvent::Break();
    }
    if (recorder && key->kind != KeyEvent::Kind::Break) {
        recorder->PauseForKey(settings_.key_delay_ms.value_or(kRecordKeyPauseMs));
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

void Machine::SeedRandomFromClock() {
    // A fixed seed restarts the same sequence at each call.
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
    // For n = 10 the remainder of UINT64_MAX is 5, so limit is a multiple of 10 and the top six
    // values are drawn again.
    uint64_t r;
    do {
        r = random_();
    } while (r >= limit);
    return static_cast<uint16_t>(r % n);
}

int Machine::EndingExitCode(int exit_code) const {
    if (OutputsComplete()) return exit_code;
    std::fprintf(stderr, "vgalab: ending with %d, an output lost, in place of the program's exit code %d\n",
                 kOutputLostExitCode, exit_code);
    return kOutputLostExitCode;
}

void Machine::BeforeModeSet() {
    // The picture the mode set replaces: the last one of a run that ends in text mode.
    TakeShot(ShotName::Kind::Last);
    if (front_end_) front_end_->BeforeModeSet();
}

void Machine::RecordLive() {
    if (Recorder* recorder = recording_.recorder()) recorder->GoLive(adapter_);
}

void Machine::RecordShown(const Picture* picture) {
    if (Recorder* recorder = recording_.recorder()) recorder->AddShown(picture, adapter_);
}

void Machine::TakeShot(ShotName::Kind kind) {
    shots_.Take(adapter_, kind, [this] {
        adapter_.MarkRefresh();  // a shot is a refresh seen: its state's DAC writes are those since the last
        return MachineStateJson(ReadMachineState(*this));
    });
}

void Machine::Finish() {
    if (finished_) return;
    // Set before the work, so a second call writes nothing more. The final shot has to precede
    // shots_.Finish.
    finished_ = true;
    TakeShot(ShotName::Kind::Final);
    recording_.Finish(adapter_);
    console_.Finish();
    trace_.Finish();
    shots_.Finish();
    if (!settings_.report_path.empty()) report_lost_ = !WriteRunReport(settings_.report_path, report_);
    if (front_end_) front_end_->OnEnd();
}

}  // namespace pc
