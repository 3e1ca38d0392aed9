/*
 * Prepares the places on disk that output goes to: the folders on the way, a temporary name beside
 * the target that fits the file system's limits, and a nameless scratch file. Failures come back
 * as false or -1 with the reason in *error, and an opened descriptor is the caller's to close.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pc {

bool MakeDirectories(const std::string& path, std::string* error) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "cannot create " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so only this check proves a
    // folder.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = path + " is not a directory";
        return false;
    }
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        *error = "cannot write into " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool MakeParentDirectories(const std::string& path, std::string* error) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;  // the current folder, or /
    return MakeDirectories(path.substr(0, slash), error);
}

// True for an existing device, pipe or folder, also through a link, since stat follows it; a
// missing path gives false.
bool WritesInPlace(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string TemporaryName(const std::string& path, const std::string& suffix) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const size_t name_bytes = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    const long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 for a folder it cannot look up, and NAME_MAX then stands in.
    const size_t longest_name = name_max > 0 ? static_cast<size_t>(name_max) : NAME_MAX;
    constexpr size_t kLongestPath = PATH_MAX - 1;
    size_t excess = 0;
    // With a limit of 255, a 250-byte name and a 10-byte suffix are 5 over, so the name keeps its
    // first 245 bytes.
    if (name_bytes + suffix.size() > longest_name) excess = name_bytes + suffix.size() - longest_name;
    if (path.size() + suffix.size() > kLongestPath) excess = std::max(excess, path.size() + suffix.size() - kLongestPath);
    if (excess == 0) return path + suffix;
    // A name that ends in the suffix itself would come out as path: one byte more.
    if (path.compare(path.size() - std::min(path.size(), suffix.size()), suffix.size(), suffix) == 0 &&
        excess == suffix.size()) {
        ++excess;
    }
    if (excess >= name_bytes) return path + suffix;  // no room to make: opening it says why
    return path.substr(0, path.size() - excess) + suffix;
}

int OpenScratchFile(std::string* error) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without nameless files: a name, taken away at once.
    std::string name = folder + "/vgalab-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-ended copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot make a scratch file in " + folder + ": " + std::strerror(errno);
        return -1;
    }
    ::unlink(buffer.data());
    // The unlinked file lives on until its last descriptor is closed.
    return fd;
}

}  // namespace pc
