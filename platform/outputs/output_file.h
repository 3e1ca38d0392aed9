// Where outputs (shots, the trace, the recording, the importer's OUT) are
// written: the folders they go into, made as needed, and OutputFile, through
// which a file stands under its name only when it is complete.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Makes the folder and the ones above it; false with the reason when it
// cannot be made or written into.
bool MakeDirectories(const std::string& path, std::string* error);
// The same for the folder that is to hold the file `path`.
bool MakeParentDirectories(const std::string& path, std::string* error);

// Whether A and B are one file (by device and inode), however they are named;
// false when either is not there.
bool SameFile(const std::string& a, const std::string& b);

// Where PATH is or would be, absolute, its links followed as far as they go.
std::filesystem::path RealPlace(const std::filesystem::path& path);

// A device or a pipe (/dev/stderr) is written where it is; a file under a
// temporary name, renamed when complete.
bool WritesInPlace(const std::string& path);

// `path` with `suffix` (".part"), in the same folder; when the name would be
// longer than a name there may be, `path`'s own name cut short (before a
// whole UTF-8 character) to make room, so the temporary name fits whenever
// `path` does.
std::string TemporaryName(const std::string& path, const std::string& suffix);

// A file of no name for work that does not fit in memory, in $TMPDIR (else
// /tmp), gone when closed; -1 with the reason when none can be made.
int OpenScratchFile(std::string* error);

// A file written whole or not at all: under a temporary name beside the file
// it is for, this process's own and made new (TemporaryName of SUFFIX and the
// process id, "out.webp.part4242"), renamed over it by Commit, so that of two
// runs writing one file the last to finish stands whole; a device, a pipe or
// a FIFO (WritesInPlace) is written where it is. A symbolic link is written
// through: the file it names is replaced and the link stays a link. A file
// replaced keeps its mode, and its owner where we may; one we may not write
// (write-protected, to all but root) is refused, as the shell's > does. The
// folders missing on the way to a new file are made, and taken away again
// when the file is abandoned; one destroyed before it is committed is
// abandoned, and one a signal ends the process on is taken away by the
// handler of leftovers.h, when installed.
class OutputFile {
public:
    enum class Sync {
        kNo,
        kToDisk,  // on the disk before the rename: a crash leaves the old file or the new one
    };

    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(OutputFile&& other) noexcept { Swap(other); }
    OutputFile& operator=(OutputFile&& other) noexcept {
        Abandon();
        Swap(other);
        return *this;
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file that is to stand under PATH, its temporary name ending in
    // SUFFIX (".part") and the process id; false with the reason, which names
    // the file.
    bool Open(const std::string& path, const std::string& suffix, std::string* error);
    bool IsOpen() const { return fd_ >= 0; }
    bool InPlace() const { return in_place_; }
    // Open for reading too, unless in place.
    int fd() const { return fd_; }
    // The file as a stream, made at the first call (null with errno when it
    // cannot be); Commit and Abandon close it.
    std::FILE* Stream();
    // The name it is written under until it is committed.
    const std::string& Writing() const { return writing_; }

    // Completes the file under its name; false with the system's reason, and
    // then nothing stands under either name.
    bool Commit(std::string* error, Sync sync = Sync::kNo);
    // Closes and removes the temporary file and the folders made for it.
    void Abandon();
    // The error number behind the last failure of Open or Commit.
    int ErrorNumber() const { return error_number_; }

private:
    void Swap(OutputFile& other) noexcept;
    bool Fail(int number, const std::string& reason, std::string* error);
    // Fail, after taking away the folders made for it.
    bool GiveUp(int number, const std::string& reason, std::string* error);
    // Its names no longer for a signal to take away.
    void Forget();
    int Close();

    std::string target_;   // what Commit replaces: the file named, after its links
    std::string writing_;  // the temporary name, or target_ in place
    std::vector<std::string> made_;  // the folders made for it, outermost first
    std::vector<int> noted_;         // made_ and the temporary name as leftovers (leftovers.h)
    int fd_ = -1;
    std::FILE* stream_ = nullptr;  // on fd_, once asked for
    bool in_place_ = false;
    int error_number_ = 0;
};

// TEXT as the file PATH, whole or not at all (an OutputFile, its temporary
// name ending in SUFFIX); false with the reason, which names the file.
bool WriteTextFile(const std::string& path, const std::string& suffix, std::string_view text, std::string* error);

}  // namespace pc
