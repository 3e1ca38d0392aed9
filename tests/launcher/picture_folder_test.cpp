// The scratch folder of `run --picture`: ICE2.BMP in it is the picture, a
// link to a file and a copy of what can be read only once.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/picture_folder.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using vgalab_test::ReadFile;
using vgalab_test::TempDir;
using vgalab_test::WriteFile;

// TMPDIR, where the scratch folders go, for one test.
class ScratchIn {
public:
    ScratchIn() : dir_(TempDir()) {
        // The value is copied because setenv may overwrite what getenv points to. A TMPDIR that
        // was not set leaves old_ empty, which differs from one set to an empty string.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    ~ScratchIn() {
        // An empty old_ means the variable did not exist, so it is removed and not set to "".
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
    std::optional<std::string> old_;
};

const std::vector<uint8_t> kBytes = {'B', 'M', 1, 2, 3, 4, 5};

TEST(LauncherPictureFolder, AFileIsLinkedByItsFullNameHoweverItIsNamed) {
    const ScratchIn scratch;
    const std::string dir = TempDir();
    const std::string file = WriteFile(dir, "pic.bmp", kBytes);
    fs::create_symlink(file, dir + "/link.bmp");
    // Three names for one file: its own, a link to it, and a path that goes through sub and back.
    for (const std::string& name : {file, dir + "/link.bmp", dir + "/./sub/../pic.bmp"}) {
        SCOPED_TRACE(name);
        // The system walks a path part by part, so "sub/.." fails unless sub exists. On later
        // rounds the call finds the folder and does nothing.
        fs::create_directories(dir + "/sub");
        PictureFolder folder;
        std::string error;
        ASSERT_TRUE(folder.Make(name, &error)) << error;
        const fs::path picture = folder.Path() / kPictureName;
        EXPECT_TRUE(fs::is_symlink(picture));
        // read_symlink follows one step only, so the link must hold the file's resolved name
        // itself: for link.bmp that is the path of pic.bmp, not of the link.
        EXPECT_EQ(fs::read_symlink(picture), fs::canonical(file));
        EXPECT_EQ(ReadFile(picture.string()), kBytes);
        folder.Remove();
        EXPECT_TRUE(fs::is_empty(scratch.Dir()));
        EXPECT_EQ(ReadFile(file), kBytes);  // the link went, not the file
    }
}

TEST(LauncherPictureFolder, AFileNoNameLeadsToIsCopied) {
    const ScratchIn scratch;
    const std::string file = WriteFile(TempDir(), "gone.bmp", kBytes);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the bytes alive after the name is gone, so there is no path left
    // that a link could point to.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    PictureFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Make("/dev/fd/" + std::to_string(fd), &error)) << error;
    ::close(fd);
    // With the descriptor closed too, the bytes read below have to come from a copy that Make
    // wrote.
    const fs::path picture = folder.Path() / kPictureName;
    EXPECT_FALSE(fs::is_symlink(picture));
    EXPECT_EQ(ReadFile(picture.string()), kBytes);
}

TEST(LauncherPictureFolder, WhatCannotBeAPictureLeavesNoFolder) {
    const ScratchIn scratch;
    const std::string dir = TempDir();
    // The entry exists but its target does not, so the name is found in the folder and still
    // cannot be opened.
    fs::create_symlink(dir + "/nothing", dir + "/dangling.bmp");
    for (const std::string& name : {dir + "/missing.bmp", dir, dir + "/dangling.bmp"}) {
        SCOPED_TRACE(name);
        PictureFolder folder;
        std::string error;
        EXPECT_FALSE(folder.Make(name, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(folder.Path().empty());
        // Checked while the PictureFolder is still alive: a failed Make has to clear up after
        // itself and not leave that to the destructor.
        EXPECT_TRUE(fs::is_empty(scratch.Dir()));
    }
}

}  // namespace
}  // namespace launcher
