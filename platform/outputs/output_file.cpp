#include "platform/outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/outputs/leftovers.h"

namespace pc {
namespace {

constexpr int kMaxSymbolicLinks = 40;  // as many as the kernel follows in one path
// Temporary names tried before giving up: each taken one is another run's, or a leftover.
constexpr int kTemporaryAttempts = 100;

std::string Reason(int number) { return std::strerror(number); }

// Makes the folder PATH and the ones above it, listing in MADE (when given)
// the ones it made, outermost first; false with the reason and its number.
bool MakeFolders(const std::string& path, std::vector<std::string>* made, std::string* error, int* number) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0777) == 0) {
            if (made) made->push_back(partial);
        } else if (errno != EEXIST) {
            *number = errno;
            *error = "cannot create " + partial + ": " + Reason(errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *number = ENOTDIR;
        *error = path + " is not a directory";
        return false;
    }
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        *number = errno;
        *error = "cannot write into " + path + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool MakeParentFolders(const std::string& path, std::vector<std::string>* made, std::string* error, int* number) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;  // the current folder, or /
    return MakeFolders(path.substr(0, slash), made, error, number);
}

void RemoveFolders(std::vector<std::string>* made) {
    for (auto it = made->rbegin(); it != made->rend(); ++it) ::rmdir(it->c_str());
    made->clear();
}

// "dir/" of "dir/name", empty for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// PATH after its symbolic links: the file to replace, which need not exist
// yet (the target of a dangling link). False with the error number when the
// links loop or cannot be read.
bool FollowLinks(std::string* path, int* number) {
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(path->c_str(), &st) != 0) {
            if (errno == ENOENT) return true;
            *number = errno;
            return false;
        }
        if (!S_ISLNK(st.st_mode)) return true;
        if (links == kMaxSymbolicLinks) {
            *number = ELOOP;
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path->c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) == target.size()) {
            *number = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<size_t>(length));
        *path = target.starts_with('/') ? target : FolderOf(*path) + target;
    }
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool MakeDirectories(const std::string& path, std::string* error) {
    int number = 0;
    return MakeFolders(path, nullptr, error, &number);
}

bool MakeParentDirectories(const std::string& path, std::string* error) {
    int number = 0;
    return MakeParentFolders(path, nullptr, error, &number);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::filesystem::path RealPlace(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return path;
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute : real;
}

bool WritesInPlace(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string TemporaryName(const std::string& path, const std::string& suffix) {
    const size_t slash = path.find_last_of('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const size_t name_bytes = path.size() - name_start;
    const long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t longest_name = name_max > 0 ? static_cast<size_t>(name_max) : NAME_MAX;
    constexpr size_t kLongestPath = PATH_MAX - 1;
    size_t excess = 0;
    if (name_bytes + suffix.size() > longest_name) excess = name_bytes + suffix.size() - longest_name;
    if (path.size() + suffix.size() > kLongestPath) excess = std::max(excess, path.size() + suffix.size() - kLongestPath);
    if (excess == 0) return path + suffix;
    if (excess >= name_bytes) return path + suffix;  // no room to make: opening it says why
    size_t keep = path.size() - excess;
    for (;;) {
        while (keep > name_start && IsUtf8Continuation(path[keep])) --keep;
        std::string temporary = path.substr(0, keep) + suffix;
        // A name that ends in the suffix itself would come out as path: one byte more.
        if (temporary != path) return temporary;
        if (keep == name_start) return path + suffix;
        --keep;
    }
}

int OpenScratchFile(std::string* error) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without nameless files: a name, taken away at once.
    std::string name = folder + "/vgalab-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot make a scratch file in " + folder + ": " + std::strerror(errno);
        return -1;
    }
    ::unlink(buffer.data());
    return fd;
}

bool OutputFile::Open(const std::string& path, const std::string& suffix, std::string* error) {
    Abandon();
    error_number_ = 0;
    if (WritesInPlace(path)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) return Fail(errno, "cannot write " + path + ": " + Reason(errno), error);
        in_place_ = true;
        target_ = writing_ = path;
        return true;
    }
    in_place_ = false;
    // A signal ending the run meanwhile finds what is made here noted.
    const EndingSignalsHeld held;
    int number = 0;
    std::string reason;
    struct stat named {};
    // Folders are made for PATH as named, not for where a dangling link points.
    if (::lstat(path.c_str(), &named) != 0) {
        const bool made = MakeParentFolders(path, &made_, &reason, &number);
        for (const std::string& folder : made_) noted_.push_back(NoteLeftover(folder, true));
        if (!made) return GiveUp(number, reason, error);
    }
    std::string target = path;
    if (!FollowLinks(&target, &number)) return GiveUp(number, "cannot write " + path + ": " + Reason(number), error);
    struct stat replaced {};
    const bool replaces = ::lstat(target.c_str(), &replaced) == 0;
    // A write-protected file stays, as the shell's > leaves it; root may
    // replace it, as root may write it.
    if (replaces && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
        number = errno;
        return GiveUp(number, "cannot write " + path + ": " + Reason(number), error);
    }
    // A name of this process's own, made new: never through what stands
    // under it (a link, a file of other names, another run's temporary),
    // and nothing taken away that this process did not make.
    const std::string own = suffix + std::to_string(::getpid());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(target, attempt == 0 ? own : own + std::to_string(attempt));
        fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        number = errno;
        return GiveUp(number, "cannot write " + temporary + ": " + Reason(number), error);
    }
    noted_.push_back(NoteLeftover(temporary, false));
    if (replaces) {
        // The owner too where we may (as root); a failure leaves the file ours.
        if (replaced.st_uid != ::geteuid() || replaced.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, replaced.st_uid, replaced.st_gid);
        }
        if (::fchmod(fd, replaced.st_mode & 07777) != 0) {
            number = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return GiveUp(number, "cannot write " + temporary + ": " + Reason(number), error);
        }
    }
    fd_ = fd;
    target_ = std::move(target);
    writing_ = temporary;
    return true;
}

std::FILE* OutputFile::Stream() {
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "w");
    return stream_;
}

// Closes the file; the error number of a write or a close that failed, else 0.
int OutputFile::Close() {
    int number = 0;
    if (stream_) {
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_)) number = errno != 0 ? errno : EIO;
        if (std::fclose(stream_) != 0 && number == 0) number = errno;
    } else if (::close(fd_) != 0) {
        number = errno;
    }
    stream_ = nullptr;
    fd_ = -1;
    return number;
}

bool OutputFile::Commit(std::string* error, Sync sync) {
    if (fd_ < 0) return Fail(EBADF, Reason(EBADF), error);
    int number = 0;
    if (sync == Sync::kToDisk && !in_place_) {
        if (stream_ && std::fflush(stream_) != 0) number = errno;
        if (number == 0 && ::fsync(fd_) != 0 && errno != EINVAL) number = errno;
    }
    const int closed = Close();
    if (number == 0) number = closed;
    const EndingSignalsHeld held;
    if (number == 0 && !in_place_ && ::rename(writing_.c_str(), target_.c_str()) != 0) number = errno;
    if (number != 0) {
        if (!in_place_) ::unlink(writing_.c_str());
        RemoveFolders(&made_);
        Forget();
        return Fail(number, Reason(number), error);
    }
    made_.clear();
    Forget();
    return true;
}

void OutputFile::Abandon() {
    if (fd_ < 0) return;
    Close();
    const EndingSignalsHeld held;
    if (!in_place_) ::unlink(writing_.c_str());
    RemoveFolders(&made_);
    Forget();
}

bool OutputFile::GiveUp(int number, const std::string& reason, std::string* error) {
    RemoveFolders(&made_);
    Forget();
    return Fail(number, reason, error);
}

void OutputFile::Forget() {
    for (const int note : noted_) ForgetLeftover(note);
    noted_.clear();
}

void OutputFile::Swap(OutputFile& other) noexcept {
    std::swap(target_, other.target_);
    std::swap(writing_, other.writing_);
    std::swap(made_, other.made_);
    std::swap(noted_, other.noted_);
    std::swap(fd_, other.fd_);
    std::swap(stream_, other.stream_);
    std::swap(in_place_, other.in_place_);
    std::swap(error_number_, other.error_number_);
}

bool OutputFile::Fail(int number, const std::string& reason, std::string* error) {
    error_number_ = number;
    if (error) *error = reason;
    return false;
}

bool WriteTextFile(const std::string& path, const std::string& suffix, std::string_view text, std::string* error) {
    OutputFile file;
    if (!file.Open(path, suffix, error)) return false;
    std::FILE* stream = file.Stream();
    if (!stream || std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        *error = "cannot write " + file.Writing() + ": " + std::strerror(errno);
        return false;
    }
    return file.Commit(error);
}

}  // namespace pc
