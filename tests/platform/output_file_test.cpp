// Every output, a shot, the trace and a recording, is an OutputFile: written
// through a symbolic link, keeping the mode and owner of the file it
// replaces, refusing one it may not write, never written through what stands
// under its temporary name, and taking away the folders it made when it is
// lost.
#include "platform/outputs/output_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/outputs/png.h"
#include "platform/outputs/record.h"
#include "platform/outputs/trace_writer.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// Small but valid input for the shot and the recording: 4 * 2 indexed pixels, one byte each. The
// contents are fixed, so that two writes can be compared byte for byte.
pc::Picture SmallPicture() {
    pc::Picture picture;
    picture.width = 4;
    picture.height = 2;
    picture.indexed = true;
    picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    picture.palette[3][0] = 200;
    return picture;
}

bool WriteShot(const std::string& path, std::string* error) { return pc::WritePng(SmallPicture(), path, error); }

// The constructor cannot return a failure, so an open that failed is asked for afterwards and its
// text handed on. Close reports what goes wrong later.
bool WriteTrace(const std::string& path, std::string* error) {
    pc::TraceWriter trace(path);
    if (!trace.IsOpen()) {
        *error = trace.OpenError();
        return false;
    }
    trace.Line("int10 ax=0013 bx=0000 cx=0000 dx=0000 -> ax=0013");
    return trace.Close(error);
}

// Open gives null on failure with the error already filled in. One picture at time 0 and an end at
// 100'000 make the shortest recording the tests need.
bool WriteRecording(const std::string& path, std::string* error) {
    auto recorder = pc::Recorder::Open(path, error);
    if (!recorder) return false;
    const pc::Picture picture = SmallPicture();
    recorder->Add(&picture, 0);
    return recorder->Finish(100'000, error);
}

// Plain function pointers let one set of tests run over three unrelated writers. The suffix is a
// function too, so the process number is read when a test asks for it.
struct OutputKind {
    const char* name;
    bool (*write)(const std::string& path, std::string* error);
    std::string (*suffix)();  // of its temporary name
};

// GoogleTest finds this by its name and prints the kind instead of the raw bytes of the struct.
void PrintTo(const OutputKind& kind, std::ostream* os) { *os << kind.name; }

// Names in this folder alone, not below it, with links listed under their own names. Comparing the
// whole set is how the tests notice a temporary file left behind.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Looks at the name itself and does not follow a link. On failure the test is marked failed but
// goes on with a zeroed struct.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class EveryOutput : public ::testing::TestWithParam<OutputKind> {
protected:
    // ASSERT_TRUE needs a function that returns void, and it leaves this helper only: the calling
    // test carries on after a failed write.
    void Write(const std::string& path) {
        std::string error;
        ASSERT_TRUE(GetParam().write(path, &error)) << path << ": " << error;
    }
};

TEST_P(EveryOutput, IsWrittenThroughASymbolicLinkWhichStaysALink) {
    const std::string dir = TempDir();
    fs::create_directory(dir + "/real");
    WriteFile(dir + "/real", "out", {'o', 'l', 'd'});
    // The target is relative to the folder of the link, not to the working directory, so an output
    // that follows it must resolve it from there.
    fs::create_symlink("real/out", dir + "/out");
    // A dangling link: the file it names is made.
    fs::create_symlink("real/new", dir + "/dangling");
    Write(dir + "/out");
    Write(dir + "/dangling");
    for (const char* name : {"out", "dangling"}) {
        ASSERT_TRUE(fs::is_symlink(dir + "/" + name)) << name;
    }
    // The link must be the same link as before, and the new contents must be in the file it names.
    EXPECT_EQ(fs::read_symlink(dir + "/out"), "real/out");
    EXPECT_NE(Text(dir + "/real/out"), "old");
    EXPECT_EQ(ReadFile(dir + "/real/new"), ReadFile(dir + "/real/out"));
    // Neither the folder of the links nor that of the targets may keep a temporary file.
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"real", "out", "dangling"}));
    EXPECT_EQ(Entries(dir + "/real"), (std::set<std::string>{"out", "new"}));
}

TEST_P(EveryOutput, KeepsTheModeOfTheFileItReplaces) {
    const std::string dir = TempDir();
    const std::string out = WriteFile(dir, "out", {'o', 'l', 'd'});
    // 0660 has the group's write bit, which a usual umask of 022 takes from a newly made file, so
    // the mode has to be carried over from the old file.
    for (const mode_t mode : {0600, 0604, 0660}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
        Write(out);
        EXPECT_NE(Text(out), "old");
        EXPECT_EQ(Lstat(out).st_mode & 07777, mode);
    }
}

TEST_P(EveryOutput, AsRootKeepsTheOwnerOfTheFileItReplaces) {
    // Without root the chown below would fail, so the test is skipped rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
    const std::string dir = TempDir();
    const std::string out = WriteFile(dir, "out", {'o', 'l', 'd'});
    constexpr uid_t kOther = 65534;
    ASSERT_EQ(::chown(out.c_str(), kOther, kOther), 0);
    Write(out);
    EXPECT_EQ(Lstat(out).st_uid, kOther);
    EXPECT_EQ(Lstat(out).st_gid, kOther);
}

// A link or a second name of another file under the temporary name (planted,
// or another run's) stays as it is: the output takes a name of its own.
TEST_P(EveryOutput, NeverWritesThroughWhatStandsUnderItsTemporaryName) {
    const std::string dir = TempDir();
    fs::create_directory(dir + "/other");
    const std::string linked = WriteFile(dir + "/other", "linked", {'k', 'e', 'e', 'p'});
    const std::string hard = WriteFile(dir + "/other", "hard", {'k', 'e', 'e', 'p'});
    const std::string suffix = GetParam().suffix();
    // Opening this name for writing without care would follow the link and overwrite the file in
    // the other folder. The hard link is the same trap without a link to detect: truncating it
    // would empty the other file.
    fs::create_symlink(linked, dir + "/by-link" + suffix);
    fs::create_hard_link(hard, dir + "/by-name" + suffix);
    Write(dir + "/by-link");
    Write(dir + "/by-name");
    EXPECT_EQ(Text(linked), "keep");
    EXPECT_EQ(Text(hard), "keep");
    // Still 2, so the second name was neither removed nor replaced.
    EXPECT_EQ(fs::hard_link_count(hard), 2u);
    for (const char* name : {"/by-link", "/by-name"}) {
        // symlink_status does not follow links, so an output that had become the planted link
        // would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + name))) << name;
        EXPECT_EQ(ReadFile(dir + name), ReadFile(dir + "/by-link")) << name;
    }
    // The planted names stay, and whatever other temporary names the two writes used are gone.
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"other", "by-link", "by-name", "by-link" + suffix,
                                                    "by-name" + suffix}));
}

// As the shell's > would: a file that may not be written stays, and the
// message says why. Root may write any, so the run drops to another user.
TEST_P(EveryOutput, RefusesAFileItMayNotWrite) {
    const std::string dir = TempDir();
    // Renaming over a file needs write permission on the folder, not on the file. With an open
    // folder, the file's own mode is the one thing left to stop the output, so the writer has to
    // look at it.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // without the sticky bit: anyone may rename into it
    const std::string out = WriteFile(dir, "out", {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    // Giving up root cannot be undone, so a child process does it and the parent keeps its rights
    // for the checks below.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. Exit code 2 means that the drop failed, 1 that the write went wrong, 0 that it
        // was refused with the expected message.
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(2);
        }
        std::string error;
        const bool written = GetParam().write(out, &error);
        ::_exit(!written && error == "cannot write " + out + ": " + std::strerror(EACCES) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself, hence WIFEXITED first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write went on, or said something else";
    EXPECT_EQ(Text(out), "old");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"out"}));
    if (::geteuid() == 0) {
        // Root's > replaces it, and so does root's output.
        Write(out);
        EXPECT_NE(Text(out), "old");
        // The read-only mode is carried over to the new file even though root could write the old
        // one.
        EXPECT_EQ(Lstat(out).st_mode & 07777, 0444u);
    }
}

TEST_P(EveryOutput, TakesAwayTheFoldersItMadeWhenItIsLost) {
    const std::string dir = TempDir();
    // The limit depends on the file system, so it is asked for. Where it is 255, the name below
    // has 256 letters and cannot be made, while its parent folders can.
    const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 0);
    std::string error;
    EXPECT_FALSE(GetParam().write(dir + "/new/deeper/" + std::string(size_t(longest) + 1, 'a'), &error));
    EXPECT_NE(error.find(std::strerror(ENAMETOOLONG)), std::string::npos) << error;
    // Neither new nor new/deeper may remain after the failure.
    EXPECT_TRUE(fs::is_empty(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryOutput,
    ::testing::Values(OutputKind{"shot", WriteShot, [] { return ".tmp" + std::to_string(::getpid()); }},
                      OutputKind{"trace", WriteTrace, [] { return ".part" + std::to_string(::getpid()); }},
                      OutputKind{"recording", WriteRecording, [] { return ".part" + std::to_string(::getpid()); }}),
    [](const ::testing::TestParamInfo<OutputKind>& p) { return std::string(p.param.name); });

// The file itself: what an output does before Commit, and after a failed one.
TEST(OutputFile, StandsUnderItsNameOnlyOnceCommitted) {
    const std::string dir = TempDir();
    const std::string out = WriteFile(dir, "out", {'o', 'l', 'd'});
    pc::OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out, ".part", &error)) << error;
    EXPECT_EQ(file.Writing(), out + ".part" + std::to_string(::getpid()));
    // Written straight to the descriptor, with no buffer in between, so the old text read next is
    // not due to bytes still waiting to be flushed.
    ASSERT_EQ(::write(file.fd(), "new", 3), 3);
    EXPECT_EQ(Text(out), "old");
    ASSERT_TRUE(file.Commit(&error)) << error;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Text(out), "new");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"out"}));
}

// Two writers of one file, in one process or two: each its own temporary
// name, each committed whole, the last to finish standing.
TEST(OutputFile, OfTwoWritersOfOneFileTheLastToFinishStandsWhole) {
    const std::string dir = TempDir();
    const std::string out = dir + "/out";
    // Both are open at once in one process, so the process number alone cannot keep their
    // temporary names apart.
    pc::OutputFile first, second;
    std::string error;
    ASSERT_TRUE(first.Open(out, ".part", &error)) << error;
    ASSERT_TRUE(second.Open(out, ".part", &error)) << error;
    EXPECT_NE(first.Writing(), second.Writing());
    ASSERT_EQ(::write(first.fd(), "first", 5), 5);
    ASSERT_EQ(::write(second.fd(), "second", 6), 6);
    // They finish in the opposite order to their opening, which shows that the last commit decides
    // and not the last open.
    ASSERT_TRUE(second.Commit(&error)) << error;
    EXPECT_EQ(Text(out), "second");
    ASSERT_TRUE(first.Commit(&error)) << error;
    EXPECT_EQ(Text(out), "first");
    // Two pipes fix the order between the processes: the child reports that its file is open, the
    // parent commits its own, and then the child is let go to commit last.
    int started[2], go_on[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(go_on), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        pc::OutputFile file;
        char byte = 0;
        const bool opened = file.Open(out, ".part", nullptr) && ::write(file.fd(), "child", 5) == 5;
        // This runs even when the open failed, so the parent gets its byte. The parent holds a
        // write end of the same pipe, so its read would not end by itself if the child just left.
        const bool told = ::write(started[1], "s", 1) == 1 && ::read(go_on[0], &byte, 1) == 1;
        ::_exit(opened && told && file.Commit(nullptr) ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    // An OutputFile can be opened again after a commit.
    ASSERT_TRUE(second.Open(out, ".part", &error)) << error;
    ASSERT_EQ(::write(second.fd(), "parent", 6), 6);
    ASSERT_TRUE(second.Commit(&error)) << error;
    EXPECT_EQ(Text(out), "parent");
    // Sent after the parent's text has been seen under the name, so the child's commit surely
    // comes later.
    ASSERT_EQ(::write(go_on[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Text(out), "child");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"out"}));
    for (const int fd : {started[0], started[1], go_on[0], go_on[1]}) ::close(fd);
}

TEST(OutputFile, OneAbandonedLeavesNothingNotEvenTheFoldersMadeForIt) {
    const std::string dir = TempDir();
    const std::string kept = WriteFile(dir, "kept", {'o', 'l', 'd'});
    std::string error;
    {
        // Nothing is committed or abandoned by hand in this block: leaving the scope has to remove
        // the temporary file and both new folders, with text perhaps still in the stream's buffer.
        pc::OutputFile file;
        ASSERT_TRUE(file.Open(dir + "/new/deeper/out", ".part", &error)) << error;
        EXPECT_TRUE(fs::is_directory(dir + "/new/deeper"));
        std::FILE* stream = file.Stream();
        ASSERT_NE(stream, nullptr);
        std::fputs("half", stream);
    }
    {
        pc::OutputFile file;
        ASSERT_TRUE(file.Open(kept, ".part", &error)) << error;
        ASSERT_EQ(::write(file.fd(), "new", 3), 3);
        // The explicit way out, over a file that exists: it closes the output at once and leaves
        // the old contents alone.
        file.Abandon();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"kept"}));
    EXPECT_EQ(Text(kept), "old");
}

TEST(OutputFile, AFailedCommitLeavesNothingUnderEitherName) {
    const std::string dir = TempDir();
    pc::OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir + "/new/out", ".part", &error)) << error;
    // The folder taken away under it: the rename fails.
    ASSERT_EQ(::unlink(file.Writing().c_str()), 0);
    // rmdir takes only an empty folder, so the temporary file has to go first.
    ASSERT_EQ(::rmdir((dir + "/new").c_str()), 0);
    EXPECT_FALSE(file.Commit(&error));
    // The number outlives the failed commit, so the clean-up that follows must not overwrite it
    // with an error of its own.
    EXPECT_EQ(file.ErrorNumber(), ENOENT);
    EXPECT_EQ(error, std::strerror(ENOENT));
    // The clean-up must also cope with a file and a folder that are already gone, and must not
    // make them again.
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace vgalab_test
