#include "import/write_whole.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/outputs/leftovers.h"
#include "platform/outputs/output_file.h"

namespace picture_import {
namespace {

std::string Reason(int error) { return std::string("cannot write: ") + std::strerror(error); }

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
    // Ctrl-C and the like wait while the temporary file exists, so that it is
    // always renamed or removed, and the rename is never cut short.
    const pc::EndingSignalsHeld held;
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
