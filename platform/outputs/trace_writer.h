// The trace of a run's INT 10h calls and port writes, one line each, into an
// OutputFile: a trace stands under its name only whole; a device or a pipe is
// written where it is.
#pragma once

#include <cstdio>
#include <string>

#include "platform/outputs/output_file.h"

namespace pc {

class TraceWriter {
public:
    // Opens PATH, its folder made as needed; see IsOpen.
    explicit TraceWriter(std::string path);
    // Not closed: the run never got going, so no trace stands.
    ~TraceWriter() = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool IsOpen() const { return stream_ != nullptr; }
    // Why it could not be opened.
    const std::string& OpenError() const { return open_error_; }
    void Line(const char* line) {
        std::fputs(line, stream_);
        std::fputc('\n', stream_);
    }
    void Flush() {
        if (stream_) std::fflush(stream_);
    }
    // Where the trace is being written: its own name once it is closed.
    const std::string& FileNow() const { return stream_ ? file_.Writing() : path_; }
    const std::string& path() const { return path_; }
    // Completes the file under its name; false with the reason when it is lost
    // (then nothing stands under either name). Once open, once only.
    bool Close(std::string* why);

private:
    const std::string path_;
    std::string open_error_;
    OutputFile file_;
    std::FILE* stream_ = nullptr;  // file_'s, until closed
};

}  // namespace pc
