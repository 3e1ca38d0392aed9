// A run's trace from its start to its end: opened when one is asked for,
// closed at the end, and its loss said once.
#pragma once

#include <memory>
#include <string>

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
    void Line(const char* line) { writer_->Line(line); }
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
