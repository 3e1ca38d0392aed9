// The trace of a run's INT 10h calls and port writes, one line each, into an
// OutputFile: a trace stands under its name only whole; a device or a pipe is
// written where it is.
//
// A palette load writes hundreds of lines, a run millions: the lines are made
// without printf and gathered into blocks of kBlockBytes, each written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outputs/output_file.h"

namespace pc {

// The lines of the trace, each made at OUT, which has room for
// kTraceLineMaxBytes; they return where the line ends (no newline).
constexpr size_t kTraceLineMaxBytes = 64;
// The longest line, the registers of INT 10h, fits with its newline.
static_assert(sizeof "int10 ax=0000 bx=0000 cx=0000 dx=0000 -> ax=0000" <= kTraceLineMaxBytes);

namespace trace_line {

// V in upper-case hex, DIGITS of them.
template <int kDigits>
char* PutHex(char* out, unsigned v) {
    for (int i = 0; i < kDigits; ++i) out[i] = "0123456789ABCDEF"[(v >> (4 * (kDigits - 1 - i))) & 0xF];
    return out + kDigits;
}
// A port as printf's %03X: three digits, four from 1000h.
inline char* PutPort(char* out, uint16_t port) { return port > 0xFFF ? PutHex<4>(out, port) : PutHex<3>(out, port); }

template <size_t N>
char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

}  // namespace trace_line

// "int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013": the registers before, AX after.
inline char* Int10TraceLine(char* out, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t ax_after) {
    using namespace trace_line;
    char* at = PutHex<4>(Put(out, "int10 ax="), ax);
    at = PutHex<4>(Put(at, " bx="), bx);
    at = PutHex<4>(Put(at, " cx="), cx);
    at = PutHex<4>(Put(at, " dx="), dx);
    return PutHex<4>(Put(at, " -> ax="), ax_after);
}
// "out 3C9 3F": a byte to a port.
inline char* PortOutTraceLine(char* out, uint16_t port, uint8_t value) {
    using namespace trace_line;
    return PutHex<2>(Put(PutPort(Put(out, "out "), port), " "), value);
}
// "outw 3C4 0F02": a word to a port, the low byte to it, the high to the next.
inline char* PortOutWTraceLine(char* out, uint16_t port, uint16_t value) {
    using namespace trace_line;
    return PutHex<4>(Put(PutPort(Put(out, "outw "), port), " "), value);
}

class TraceWriter {
public:
    static constexpr size_t kBlockBytes = size_t{1} << 20;

    // Opens PATH, its folder made as needed; see IsOpen.
    explicit TraceWriter(std::string path);
    // Not closed: the run never got going, so no trace stands.
    ~TraceWriter() = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool IsOpen() const { return open_; }
    // Why it could not be opened.
    const std::string& OpenError() const { return open_error_; }
    void Line(std::string_view line) {
        if (line.size() >= static_cast<size_t>(end_ - at_)) return LongLine(line);
        std::memcpy(at_, line.data(), line.size());
        End(at_ + line.size());
    }
    // The lines of the trace made where they go, at the block's end.
    void Int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t ax_after) {
        End(Int10TraceLine(Room(), ax, bx, cx, dx, ax_after));
    }
    void PortOut(uint16_t port, uint8_t value) { End(PortOutTraceLine(Room(), port, value)); }
    void PortOutW(uint16_t port, uint16_t value) { End(PortOutWTraceLine(Room(), port, value)); }
    // What is gathered into the file now.
    void Flush() {
        if (open_) WriteBlock();
    }
    // Where the trace is being written: its own name once it is closed.
    const std::string& FileNow() const { return open_ ? file_.Writing() : path_; }
    const std::string& path() const { return path_; }
    // Completes the file under its name; false with the reason when it is lost
    // (then nothing stands under either name). Once open, once only.
    bool Close(std::string* why);

private:
    // Room for a line of kTraceLineMaxBytes and its newline.
    char* Room() {
        if (end_ - at_ <= static_cast<ptrdiff_t>(kTraceLineMaxBytes)) WriteBlock();
        return at_;
    }
    // The line made at at_ ends at LINE_END: its newline.
    void End(char* line_end) {
        *line_end = '\n';
        at_ = line_end + 1;
    }
    void LongLine(std::string_view line);
    void WriteBlock();
    void Write(const char* bytes, size_t size);

    const std::string path_;
    std::string open_error_;
    OutputFile file_;
    bool open_ = false;  // until closed
    std::unique_ptr<char[]> block_;
    char* at_ = nullptr;   // where the next line goes in block_
    char* end_ = nullptr;  // block_'s end
    int write_error_ = 0;  // the first write that failed: the trace is lost, later lines go nowhere
};

}  // namespace pc
