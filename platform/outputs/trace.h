// A run's trace from its start to its end: opened when one is asked for,
// closed at the end, and its loss said once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outputs/trace_writer.h"

namespace pc {

class Trace {
public:
    // Empty PATH: no trace.
    explicit Trace(const std::string& path);
    // A trace asked for and open.
    bool On() const { return writer_ && writer_->IsOpen(); }
    // Why the trace asked for could not be opened.
    const std::string& OpenError() const { return writer_->OpenError(); }
    void Line(std::string_view line) { writer_->Line(line); }
    void Int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t ax_after) {
        writer_->Int10(ax, bx, cx, dx, ax_after);
    }
    void PortOut(uint16_t port, uint8_t value) { writer_->PortOut(port, value); }
    void PortOutW(uint16_t port, uint16_t value) { writer_->PortOutW(port, value); }
    void Flush() {
        if (writer_) writer_->Flush();
    }
    // Where the trace is being written: its own name once the run has finished.
    const std::string& FileNow() const { return writer_ ? writer_->FileNow() : path_; }
    // At the run's end: the file under its name, or its loss said.
    void Finish();
    bool Lost() const { return lost_; }

private:
    const std::string path_;
    std::unique_ptr<TraceWriter> writer_;
    bool lost_ = false;
};

}  // namespace pc
