// DOS file services over the host's files, with DOS error codes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kSeekError = 25;
constexpr int kReadFault = 30;
constexpr int kDiskReadError = 100;
constexpr int kFileNotOpen = 103;
// DOS gives a program 20 handles, five of them taken by the standard devices.
constexpr int kMaxOpenFiles = 15;
// The most a picture may hold when it comes through a pipe and is kept in memory.
constexpr size_t kMaxPipedBytes = size_t{64} << 20;

int& Result() { return CurrentMachine().FileError(); }

int DosErrorForOpen(int err, const std::string& name) {
    switch (err) {
        case ENOENT: {
            // Not found: the file itself, or a folder on its way.
            const size_t slash = name.rfind('/');
            if (slash == std::string::npos) return kFileNotFound;
            const std::string folder = name.substr(0, slash == 0 ? 1 : slash);
            struct stat st {};
            return (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? kFileNotFound : kPathNotFound;
        }
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kPathNotFound;
        case EMFILE:
        case ENFILE: return kTooManyOpenFiles;
        default: return kAccessDenied;
    }
}

bool ReadFully(int fd, uint8_t* buffer, size_t count, size_t* got) {
    *got = 0;
    while (*got < count) {
        ssize_t n = ::read(fd, buffer + *got, count - *got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return true;
}

// A pipe or FIFO cannot seek, and the programs do: its bytes are read whole
// into an anonymous file, which then serves the reads and seeks as a file on
// the disk would. Returns the new descriptor, or -1 with a DOS error.
int KeepInMemory(int fd, const std::string& name, int* dos_error) {
    const int copy = ::memfd_create("piped-picture", MFD_CLOEXEC);
    if (copy < 0) {
        *dos_error = kTooManyOpenFiles;
        return -1;
    }
    size_t total = 0;
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *dos_error = kReadFault;
            break;
        }
        if (n == 0) {
            if (::lseek(copy, 0, SEEK_SET) == 0) return copy;
            *dos_error = kSeekError;
            break;
        }
        total += static_cast<size_t>(n);
        if (total > kMaxPipedBytes) {
            std::fprintf(stderr, "vgalab: %s: more than %zu MiB through a pipe\n", name.c_str(), kMaxPipedBytes >> 20);
            *dos_error = kAccessDenied;
            break;
        }
        if (::write(copy, buffer, static_cast<size_t>(n)) != n) {
            *dos_error = kReadFault;
            break;
        }
    }
    ::close(copy);
    return -1;
}

}  // namespace

void OpenForReading(File& file, const std::string& name, uint32_t record_size) {
    file.name = name;
    file.record_size = record_size == 0 ? 128 : record_size;
    if (file.handle >= 0) {
        ::close(file.handle);
        file.handle = -1;
        CurrentMachine().CountOpen(-1);
    }
    if (CurrentMachine().OpenFiles() >= kMaxOpenFiles) {
        Result() = kTooManyOpenFiles;
        return;
    }
    // Reading is all any program does, so the file is opened for reading only.
    // A FIFO waits here for its writer; a Ctrl-C meanwhile is no file error,
    // and counts at the next key read.
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Result() = DosErrorForOpen(errno, name);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        Result() = kAccessDenied;  // DOS refuses to open a directory as a file
        return;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        int dos_error = 0;
        const int copy = KeepInMemory(fd, name, &dos_error);
        ::close(fd);
        if (copy < 0) {
            Result() = dos_error;
            return;
        }
        fd = copy;
    }
    file.handle = fd;
    CurrentMachine().CountOpen(1);
    Result() = 0;
}

void Seek(File& file, int32_t record) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    const off_t position = static_cast<off_t>(record) * static_cast<off_t>(file.record_size);
    if (record < 0 || ::lseek(file.handle, position, SEEK_SET) < 0) {
        Result() = kSeekError;  // before the start of the file
        return;
    }
    Result() = 0;
}

void ReadRecords(File& file, void* buffer, uint32_t count, uint32_t* records_read) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    size_t got = 0;
    const bool ok = ReadFully(file.handle, static_cast<uint8_t*>(buffer),
                              static_cast<size_t>(count) * file.record_size, &got);
    if (records_read) *records_read = static_cast<uint32_t>(got / file.record_size);
    Result() = ok ? 0 : kReadFault;
}

void ReadRecord(File& file, void* buffer) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    size_t got = 0;
    const bool ok = ReadFully(file.handle, static_cast<uint8_t*>(buffer), file.record_size, &got);
    if (!ok) {
        Result() = kReadFault;
    } else {
        Result() = got == file.record_size ? 0 : kDiskReadError;
    }
}

void CloseFile(File& file) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    const int rc = ::close(file.handle);
    file.handle = -1;
    CurrentMachine().CountOpen(-1);
    Result() = rc == 0 ? 0 : kInvalidHandle;
}

int LastFileError() {
    const int result = Result();
    Result() = 0;
    return result;
}

void CheckFileError() {
    const int result = LastFileError();
    if (result != 0) StopWithRuntimeError(result);
}

}  // namespace pc
