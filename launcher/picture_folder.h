// Runs with --picture: the program runs in a fresh scratch folder in which
// the picture is ICE2.BMP, the name the header-driven viewers open, so that
// nobody has to rename a picture; the folder goes when the run is over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// The name the program finds the picture by.
constexpr const char* kPictureName = "ICE2.BMP";

class PictureFolder {
public:
    PictureFolder() = default;
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    ~PictureFolder() { Remove(); }

    // Makes the folder below $TMPDIR (else /tmp) in which ICE2.BMP is PICTURE:
    // a symbolic link to a file, a copy of what a pipe, a device or a file no
    // name leads to gives (at most 64 MiB). False with the reason, and no
    // folder left, when PICTURE is missing, a folder or unreadable.
    bool Make(const std::filesystem::path& picture, std::string* error);
    // The folder; empty before Make and after Remove.
    const std::filesystem::path& Path() const { return path_; }
    // Removes the folder with whatever the program left in it.
    void Remove();

private:
    std::filesystem::path path_;
};

// The program's arguments for a run in another folder: each relative one that
// names something in BASE becomes BASE/ARG, so it keeps its meaning; the rest
// (options, words, names of nothing there) go as they are.
std::vector<std::string> ArgumentsFrom(const std::filesystem::path& base, const std::vector<std::string>& args);

}  // namespace launcher
