// The console a program writes its text to, DOS's standard output: held
// until a key read or the end, written to the host's standard output with
// the host's line end.
#pragma once

#include <string>

namespace pc {

class Console {
public:
    // Programs end their lines as the PC does, with kLineEnd; the console
    // writes that pair as the host's line end, LF, and every other byte as it is.
    static constexpr const char* kLineEnd = "\r\n";
    void Write(const std::string& text);
    // Clears a terminal's screen; a file or pipe keeps just the text.
    void Clear();
    // The text so far to standard output.
    void Flush();
    // Standard output was closed when the run began: console text is lost.
    void Close() { closed_ = true; }
    // At the run's end: a CR held for a line end that never came, and the rest written.
    void Finish();
    // Standard output refused the text (said on stderr once).
    bool Lost() const { return lost_; }

private:
    std::string text_;
    bool cr_held_ = false;  // a CR at the end of a write: the first half of a line end, maybe
    bool closed_ = false;
    bool lost_ = false;
};

}  // namespace pc
