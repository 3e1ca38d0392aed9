// DOS file services over the host's files, with DOS error codes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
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

// How much ReadRecord asks the host for at once.
constexpr size_t kReadAheadBytes = 4096;

void DropReadAhead(File& file) {
    file.ahead.clear();
    file.ahead_next = 0;
}

size_t AheadLeft(const File& file) { return file.ahead.size() - file.ahead_next; }

// Tops the read-ahead up to need bytes when the file has them. False: the
// host read failed; the bytes it did deliver are kept, and the next fill
// asks again, so the failure shows at the read that needs the missing byte.
bool FillAhead(File& file, size_t need) {
    const size_t left = AheadLeft(file);
    if (left >= need) return true;
    file.ahead.erase(file.ahead.begin(), file.ahead.begin() + static_cast<std::ptrdiff_t>(file.ahead_next));
    file.ahead_next = 0;
    const size_t want = need > kReadAheadBytes ? need : kReadAheadBytes;
    file.ahead.resize(left + want);
    size_t got = 0;
    const bool ok = ReadFully(file.handle, file.ahead.data() + left, want, &got);
    file.ahead.resize(left + got);
    return ok;
}

// Up to count bytes from the read-ahead into buffer; how many.
size_t TakeAhead(File& file, uint8_t* buffer, size_t count) {
    const size_t n = count < AheadLeft(file) ? count : AheadLeft(file);
    if (n != 0) std::memcpy(buffer, file.ahead.data() + file.ahead_next, n);
    file.ahead_next += n;
    return n;
}

int OpenAsGiven(int folder, const char* name) {
    int fd;
    do {
        fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool SameBesidesCase(const char* entry, const std::string& leaf) {
    size_t i = 0;
    for (; i < leaf.size() && entry[i] != '\0'; ++i) {
        const unsigned char a = static_cast<unsigned char>(entry[i]), b = static_cast<unsigned char>(leaf[i]);
        // DOS folds the ASCII letters only; other bytes must match as they are.
        const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        if (fold(a) != fold(b)) return false;
    }
    return i == leaf.size() && entry[i] == '\0';
}

// DOS names are case-insensitive: when NAME is not there as given, the one
// entry of its folder that differs from its last part only in case is the
// file (ICE2.BMP finds ice2.bmp). The name as given is looked up first and
// wins; several entries that differ only in case are no one file and open
// none. Returns the descriptor, or -1 with errno (ENOENT when none fits).
int OpenFoldingCase(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    errno = ENOENT;
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('\0') != std::string::npos) return -1;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        errno = ENOENT;
        return -1;
    }
    std::string matches;  // their names, for the message when there are several
    int count = 0;
    bool exact = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (leaf == entry->d_name) exact = true;  // there, but not to be opened (a dangling link)
        if (!SameBesidesCase(entry->d_name, leaf)) continue;
        if (count++ > 0) matches += ", ";
        matches += entry->d_name;
    }
    int fd = -1;
    if (!exact && count == 1) {
        fd = OpenAsGiven(::dirfd(dir), matches.c_str());
    } else if (!exact && count > 1) {
        std::fprintf(stderr, "vgalab: %s: %d names in %s differ from it only in case (%s): opening none\n",
                     name.c_str(), count, slash == std::string::npos ? "the current folder" : folder.c_str(),
                     matches.c_str());
    }
    const int error = fd < 0 && (exact || count != 1) ? ENOENT : errno;
    ::closedir(dir);
    errno = error;
    return fd;
}

}  // namespace

std::vector<std::string> DosNameCandidates(const std::string& name) {
    std::vector<std::string> names{name};
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    while (const dirent* entry = ::readdir(dir)) {
        if (leaf != entry->d_name && SameBesidesCase(entry->d_name, leaf)) names.push_back(prefix + entry->d_name);
    }
    ::closedir(dir);
    return names;
}

void OpenForReading(File& file, const std::string& name, uint32_t record_size) {
    file.name = name;
    file.record_size = record_size == 0 ? 128 : record_size;
    DropReadAhead(file);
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
    int fd = OpenAsGiven(AT_FDCWD, name.c_str());
    if (fd < 0 && errno == ENOENT) fd = OpenFoldingCase(name);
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
    DropReadAhead(file);
    Result() = 0;
}

void ReadRecords(File& file, void* buffer, uint32_t count, uint32_t* records_read) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    const size_t total = static_cast<size_t>(count) * file.record_size;
    size_t got = TakeAhead(file, static_cast<uint8_t*>(buffer), total);
    size_t more = 0;
    const bool ok = ReadFully(file.handle, static_cast<uint8_t*>(buffer) + got, total - got, &more);
    got += more;
    if (records_read) *records_read = static_cast<uint32_t>(got / file.record_size);
    Result() = ok ? 0 : kReadFault;
}

void ReadRecord(File& file, void* buffer) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    if (file.record_size == 1 && file.ahead_next < file.ahead.size()) {
        *static_cast<uint8_t*>(buffer) = file.ahead[file.ahead_next++];  // the common case
        Result() = 0;
        return;
    }
    const bool ok = FillAhead(file, file.record_size) || AheadLeft(file) >= file.record_size;
    const size_t got = TakeAhead(file, static_cast<uint8_t*>(buffer), file.record_size);
    if (!ok) {
        Result() = kReadFault;
    } else {
        Result() = got == file.record_size ? 0 : kDiskReadError;
    }
}

int64_t FileBytes(const File& file) {
    struct stat st {};
    if (file.handle < 0 || ::fstat(file.handle, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void CloseFile(File& file) {
    if (file.handle < 0) {
        Result() = kFileNotOpen;
        return;
    }
    DropReadAhead(file);
    const int rc = ::close(file.handle);
    file.handle = -1;
    CurrentMachine().CountOpen(-1);
    Result() = rc == 0 ? 0 : kInvalidHandle;
}

int LastFileError() {
    int& last = Result();  // one look-up: programs check after every byte read
    const int result = last;
    last = 0;
    return result;
}

void CheckFileError(const char* file, int line) {
    const int result = LastFileError();
    if (result != 0) StopWithRuntimeError(result, file, line);
}

}  // namespace pc
