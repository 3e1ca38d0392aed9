#include "import/write_whole.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace picture_import {
namespace {

constexpr int kMaxSymbolicLinks = 40;  // as many as the kernel follows in one path
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

std::string Reason(int error) { return std::string("cannot write: ") + std::strerror(error); }

// "dir/" of "dir/name", empty for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

// PATH after its symbolic links: the file to write. False with ERROR when the
// links loop or cannot be read; LINKS says how many were followed.
bool FollowLinks(std::string* path, int* links, int* error) {
    for (*links = 0;; ++*links) {
        struct stat st {};
        if (::lstat(path->c_str(), &st) != 0) {
            if (errno == ENOENT) return true;  // a new file, perhaps the target of a dangling link
            *error = errno;
            return false;
        }
        if (!S_ISLNK(st.st_mode)) return true;
        if (*links == kMaxSymbolicLinks) {
            *error = ELOOP;
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path->c_str(), target.data(), target.size());
        if (length < 0) {
            *error = errno;
            return false;
        }
        target.resize(size_t(length));
        *path = target.starts_with('/') ? target : FolderOf(*path) + target;
    }
}

// Makes the missing folders above PATH, listing them in MADE, outermost first.
bool MakeFolders(const std::string& path, std::vector<std::string>* made, int* error) {
    const std::string folder = FolderOf(path);
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string step = folder.substr(0, slash);
        if (::mkdir(step.c_str(), 0777) == 0) {
            made->push_back(step);
        } else if (errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    return true;
}

void RemoveFolders(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

// Beside PATH, hidden, and never longer than the longest name its folder
// takes: PATH's name is cut as needed (before a whole UTF-8 character).
std::string TemporaryName(const std::string& path) {
    const std::string folder = FolderOf(path), name = NameOf(path);
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    const long room = longest - 1 - long(kTemporarySuffix.size());  // after the dot and the suffix
    size_t keep = std::min(name.size(), size_t(std::max(room, 0L)));
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return folder + "." + name.substr(0, keep) + std::string(kTemporarySuffix);
}

// Ctrl-C and the like wait while the temporary file exists, so that it is
// always renamed or removed; they take effect when this ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(wrote);
    }
    return 0;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string WriteWhole(const std::string& out, const std::vector<uint8_t>& bytes) {
    std::string path = out;
    int links = 0, error = 0;
    if (!FollowLinks(&path, &links, &error)) return Reason(error);
    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return "cannot write: it is a folder";
        if (!S_ISREG(existing.st_mode)) return "cannot write: not a regular file";
        if (existing.st_nlink > 1) {
            return "cannot write: it has " + std::to_string(existing.st_nlink) +
                   " hard links, which a new file in its place would part";
        }
    }
    const SignalsHeld held;
    std::vector<std::string> made;
    // Folders are made for OUT as named, not for where a dangling link points.
    if (!exists && links == 0 && !MakeFolders(path, &made, &error)) {
        RemoveFolders(made);
        return Reason(error);
    }
    std::string temp = TemporaryName(path);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = errno;
        RemoveFolders(made);
        return Reason(error);
    }
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The owner too where we may (as root); a failure leaves the file ours.
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        [[maybe_unused]] const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (::fchmod(fd, mode) != 0) error = errno;
    if (error == 0) error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        RemoveFolders(made);
        return Reason(error);
    }
    return "";
}

}  // namespace picture_import
