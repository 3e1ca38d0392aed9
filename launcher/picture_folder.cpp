#include "launcher/picture_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace launcher {
namespace fs = std::filesystem;
namespace {

// As much as the platform keeps of a picture that comes through a pipe.
constexpr size_t kMaxStreamedBytes = size_t{64} << 20;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Copies FROM to TO, at most kMaxStreamedBytes; false with the reason.
bool CopyBytes(int from, int to, std::string* error) {
    char buffer[1 << 16];
    size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::string("cannot read it: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        total += static_cast<size_t>(got);
        if (total > kMaxStreamedBytes) {
            *error = "more than " + std::to_string(kMaxStreamedBytes >> 20) + " MiB through a pipe or device";
            return false;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(to, buffer + put, static_cast<size_t>(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = std::string("cannot copy it: ") + std::strerror(errno);
                return false;
            }
            put += n;
        }
    }
}

// The full name of the file that was opened as OPENED, links resolved
// (/dev/stdin too); none for a pipe, a device, or a file no name leads to now.
std::optional<fs::path> NameOf(const fs::path& picture, const struct stat& opened) {
    if (!S_ISREG(opened.st_mode)) return std::nullopt;
    std::error_code error;
    const fs::path name = fs::canonical(picture, error);
    struct stat st {};
    if (error || ::stat(name.c_str(), &st) != 0 || st.st_dev != opened.st_dev || st.st_ino != opened.st_ino) {
        return std::nullopt;
    }
    return name;
}

}  // namespace

bool PictureFolder::Make(const fs::path& picture, std::string* error) {
    Remove();
    int fd;
    do {
        fd = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    const Descriptor source(fd);
    struct stat st {};
    if (::fstat(source.Get(), &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = "a folder, not a picture";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vgalab-picture-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        *error = "cannot make a scratch folder in " + fs::path(folder).parent_path().string() + ": " +
                 std::strerror(errno);
        return false;
    }
    path_ = folder;
    if (const std::optional<fs::path> name = NameOf(picture, st)) {
        // The programs open their files for reading only, so a link serves as
        // the file at the cost of a name, whatever the file's size.
        std::error_code link_error;
        fs::create_symlink(*name, path_ / kPictureName, link_error);
        if (!link_error) return true;
        *error = "cannot link it into " + path_.string() + ": " + link_error.message();
        Remove();
        return false;
    }
    // A pipe or a device can be read once, a file without a name only through
    // this descriptor: what it gives is kept, as the platform keeps a pipe's.
    const Descriptor copy(::open((path_ / kPictureName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (copy.Get() < 0) {
        *error = "cannot copy it to " + path_.string() + ": " + std::strerror(errno);
    } else if (CopyBytes(source.Get(), copy.Get(), error)) {
        return true;
    }
    Remove();
    return false;
}

void PictureFolder::Remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    path_.clear();
}

std::vector<std::string> ArgumentsFrom(const fs::path& base, const std::vector<std::string>& args) {
    std::vector<std::string> result;
    for (const std::string& arg : args) {
        std::error_code error;
        const bool names_something = !arg.empty() && arg[0] != '/' &&
                                     fs::symlink_status(base / arg, error).type() != fs::file_type::not_found && !error;
        result.push_back(names_something ? (base / arg).string() : arg);
    }
    return result;
}

}  // namespace launcher
