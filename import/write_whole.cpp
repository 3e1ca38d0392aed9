#include "import/write_whole.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/output_file.h"

namespace picture_import {
namespace {

std::string Reason(int error) { return std::string("cannot write: ") + std::strerror(error); }

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl-C and the like wait while the temporary file exists, so that it is
// always renamed or removed, and the rename is never cut short.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : kHeldSignals) sigaddset(&held, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // One that came while they were held, taken off so that it does not end
    // the program here; 0 when none came. One held already before is not ours.
    int Take() const {
        sigset_t pending;
        if (::sigpending(&pending) != 0) return 0;
        for (const int signal_number : kHeldSignals) {
            if (!sigismember(&pending, signal_number) || sigismember(&before_, signal_number)) continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal_number);
            const timespec now{};
            if (::sigtimedwait(&one, nullptr, &now) == signal_number) return signal_number;
        }
        return 0;
    }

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

Written WriteWhole(const std::string& out, const std::vector<uint8_t>& bytes) {
    // What OUT names, through its links; a user's file, so only a regular one
    // of one name is replaced.
    struct stat existing {};
    if (::stat(out.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return {.error = "cannot write: it is a folder"};
        if (!S_ISREG(existing.st_mode)) return {.error = "cannot write: not a regular file"};
        if (existing.st_nlink > 1) {
            return {.error = "cannot write: it has " + std::to_string(existing.st_nlink) +
                             " hard links, which a new file in its place would part"};
        }
    } else if (errno != ENOENT) {
        return {.error = Reason(errno)};
    }
    const SignalsHeld held;
    pc::OutputFile file;
    if (!file.Open(out, ".tmp", nullptr)) return {.error = Reason(file.ErrorNumber())};
    if (const int error = WriteAll(file.fd(), bytes); error != 0) return {.error = Reason(error)};
    // On the disk before it replaces the old file: a crash leaves one or the other.
    if (::fsync(file.fd()) != 0 && errno != EINVAL) return {.error = Reason(errno)};
    if (const int signal_number = held.Take(); signal_number != 0) {
        file.Abandon();
        return {.error = "not written: a signal came first", .signal_number = signal_number};
    }
    if (!file.Commit(nullptr)) return {.error = Reason(file.ErrorNumber())};
    return {.error = "", .signal_number = held.Take()};
}

}  // namespace picture_import
