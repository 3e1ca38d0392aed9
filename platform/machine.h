// One emulated PC per program run: the adapter and its BIOS, the BIOS data
// area, DOS files, the keyboard, random numbers and the run's settings,
// joined with the parts that have rooms of their own: the console, the key
// script, the shots, the trace and the recording. The calls of pc.h act on
// the current machine.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/devices/adapter.h"
#include "platform/exit_codes.h"
#include "platform/firmware/console.h"
#include "platform/host/settings.h"
#include "platform/key_script.h"
#include "platform/keys.h"
#include "platform/outputs/recording.h"
#include "platform/outputs/shots.h"
#include "platform/outputs/run_report.h"
#include "platform/outputs/trace.h"

namespace pc {

struct CpuRegisters;
struct Picture;

// How a run ends; thrown to the one place that ends the program.
struct ProgramEnd {
    int exit_code;
};

// A window or other live view of the machine. Calls come at the points where a
// real display would be seen to change; none of them may block the program
// longer than the hardware would.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Just before a mode set, the old mode's picture still in memory.
    virtual void BeforeModeSet() {}
    virtual void OnModeSet() {}
    // At each port read: where a front end that shares its thread with a
    // page gives the page its turn. Not at a pixel store, a port write, a BIOS
    // call or a file read, which the pixel paths make (a bank switch, the
    // next byte) and which must stay free of the suspending machinery.
    virtual void OnPortRead() {}
    // Waits for a key when the front end has its own keyboard; nullopt: none.
    virtual std::optional<KeyEvent> WaitKey() { return std::nullopt; }
    virtual void OnEnd() {}
};

class Machine {
public:
    Machine(RunSettings settings, AdapterProfile profile, int argc, char** argv);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Adapter& adapter() { return adapter_; }
    const Adapter& adapter() const { return adapter_; }
    const RunSettings& settings() const { return settings_; }
    void SetFrontEnd(FrontEnd* front_end) { front_end_ = front_end; }
    FrontEnd* front_end() const { return front_end_; }
    void OnPortRead() {
        if (front_end_) front_end_->OnPortRead();
    }
    // The VBE mode in force, 0 in the BIOS modes (then see BiosData(49h)).
    uint16_t CurrentVbeMode() const { return current_vbe_mode_; }

    // Video BIOS, INT 10h.
    void Int10(CpuRegisters& regs);
    uint8_t BiosData(uint16_t offset) const { return bios_data_[offset & 0xFF]; }
    void SetBiosData(uint16_t offset, uint8_t v) { bios_data_[offset & 0xFF] = v; }

    // Trace of the program's INT 10h calls and port writes.
    bool Tracing() const { return trace_.On(); }
    // Why the trace asked for could not be opened.
    const std::string& TraceOpenError() const { return trace_.OpenError(); }
    Trace& trace() { return trace_; }
    void FlushTrace() { trace_.Flush(); }
    // Where the trace is being written: its own name once the run has finished.
    const std::string& TraceFileNow() const { return trace_.FileNow(); }

    // Recording of what the monitor shows (VGALAB_RECORD): a frame at each
    // retrace start of the status port's clock and at each key read. Headless
    // that clock is virtual and each key stands for a pause; with a live view
    // it is real time, and the view adds what it shows.
    bool Recording() const { return recording_.On(); }
    const std::string& RecordOpenError() const { return recording_.OpenError(); }
    void OnStatusPoll() {
        if (Recorder* recorder = recording_.recorder()) recorder->OnStatusPoll(adapter_);
    }
    // From now on the recording is in real time, and the live view adds what it shows.
    void RecordLive();
    // What the live view shows now; null: text mode.
    void RecordShown(const Picture* picture);

    // Command line.
    int ArgumentCount() const { return static_cast<int>(args_.size()) - 1; }
    std::string Argument(int n) const;

    // Keyboard.
    uint8_t WaitForKey();
    // Console (console.h).
    static constexpr const char* kLineEnd = Console::kLineEnd;
    void ConsoleWrite(const std::string& text) { console_.Write(text); }
    void ConsoleClear() { console_.Clear(); }
    void FlushConsole() { console_.Flush(); }
    // Standard output was closed when the run began: console text is lost.
    void CloseConsole() { console_.Close(); }

    // Random numbers.
    void SeedRandomFromClock();
    uint16_t Random(uint16_t n);

    // Files: DOS handles mapped to host descriptors.
    int& FileError() { return io_result_; }
    int OpenFiles() const { return open_files_; }
    void CountOpen(int delta) { open_files_ += delta; }

    // Just before a mode set: the last shot, of the picture it replaces, and the live view told.
    void BeforeModeSet();
    // Called once when the program ends, whatever the way.
    void Finish();
    // After Finish: every shot and the trace were written in full. When not,
    // the run ends with kOutputLostExitCode in place of the program's code.
    bool OutputsComplete() const {
        return !shots_.Lost() && !trace_.Lost() && !recording_.Lost() && !console_.Lost() && !report_lost_;
    }
    // After Finish: how the run ends, the program having ended with EXIT_CODE:
    // with it, or with kOutputLostExitCode (said on stderr) when an output was lost.
    int EndingExitCode(int exit_code) const;

private:
    std::optional<KeyEvent> NextKey();
    void TakeShot(ShotName::Kind kind);

    RunSettings settings_;
    Adapter adapter_;
    std::vector<uint8_t> bios_data_;
    uint16_t current_vbe_mode_ = 0;
    std::vector<std::string> args_;
    FrontEnd* front_end_ = nullptr;

    Console console_;
    KeyScript keys_;
    std::deque<uint8_t> pending_codes_;  // the scan code after an extended key's 0
    ShotWriter shots_;
    Trace trace_;
    pc::Recording recording_;  // the type, not the call of that name
    RunReport report_;
    bool report_lost_ = false;
    bool finished_ = false;

    int io_result_ = 0;
    int open_files_ = 0;

    std::mt19937_64 random_;
};

// The machine of this run; tests install their own. Inline, since every port
// access and interrupt looks it up.
extern Machine* g_current_machine;
inline Machine& CurrentMachine() { return *g_current_machine; }
void SetCurrentMachine(Machine* machine);

}  // namespace pc
