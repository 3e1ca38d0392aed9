// The trace of a run's INT 10h calls and port writes, one line each: written
// under a temporary name and renamed when complete, so that a trace stands
// under its name only whole; a device or a pipe is written where it is.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

class TraceWriter {
public:
    // Opens PATH, its folder made as needed; see IsOpen.
    explicit TraceWriter(std::string path);
    // Not closed: the run never got going, so no trace stands.
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Why it could not be opened.
    const std::string& OpenError() const { return open_error_; }
    void Line(const char* line) {
        std::fputs(line, file_);
        std::fputc('\n', file_);
    }
    void Flush() {
        if (file_) std::fflush(file_);
    }
    // Where the trace is being written: its own name once it is closed.
    const std::string& FileNow() const { return file_ ? writing_ : path_; }
    const std::string& path() const { return path_; }
    // Completes the file under its name; false with the reason when it is lost
    // (then nothing stands under either name). Once open, once only.
    bool Close(std::string* why);

private:
    const std::string path_;
    std::string writing_;  // the trace's name while it is written
    std::string open_error_;
    std::FILE* file_ = nullptr;
};

}  // namespace pc
