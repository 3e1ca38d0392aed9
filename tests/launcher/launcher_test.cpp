// The launcher as a user calls it: build/bin/vgalab-launcher of this build,
// and ./vgalab handing over to it, running the real programs headless.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "gallery/demo_folder.h"
#include "gallery/demo_page.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"
#include "launcher/program_about.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"
#include "launcher/workbench.h"
#include "platform/host/settings_names.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// --no-build: the tests run what this build made, whatever is edited meanwhile.
RunResult Launcher(std::vector<std::string> args, RunOptions options = {}) {
    // The option goes right after the command word, since in a run anything after the program's
    // name belongs to the program. Other commands go out as they are. ARGS is a copy, so the
    // caller's list keeps its words.
    if (!args.empty() && (args[0] == "run" || args[0] == "demo")) args.insert(args.begin() + 1, "--no-build");
    return RunProgram("vgalab-launcher", args, options);
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". PART must not be empty, as
// the search moves on by its length and would stay on the spot.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A parameterised case's name: its number, then the letters and digits of its words.
std::string CaseName(size_t index, const std::vector<std::string>& words) {
    // The index keeps names unique when the words turn out alike. Other characters become
    // underscores, as GoogleTest allows no others: the words --help and demo at index 4 give
    // 4___help_demo.
    std::string name = std::to_string(index);
    for (const std::string& word : words) {
        name += '_';
        for (const char c : word) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// Standard output to a full disk: what the launcher prints is lost, and it says so.
RunOptions OutputToAFullDisk() {
    RunOptions options;
    // The last "sh" becomes $0, so "$@" is the launcher with its arguments. exec puts the launcher
    // in the shell's place, and its exit code is seen directly. Standard error is left alone, so
    // the launcher's complaint can still be read.
    options.wrapper = {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"};
    return options;
}

// A command line for `run` and how it must end.
struct ProgramEnd {
    std::vector<std::string> args;  // after "run"; PICTURE is a sample, SHORT a cut-off copy of it
    int exit_code;
    std::string fragment;           // of the launcher's line; empty: no line at all
};

// Prints the arguments before PICTURE and SHORT are replaced, as the table below has them.
void PrintTo(const ProgramEnd& end, std::ostream* os) {
    *os << "run";
    for (const std::string& arg : end.args) *os << " " << arg;
}

class RunThroughTheLauncher : public testing::TestWithParam<ProgramEnd> {};

TEST_P(RunThroughTheLauncher, PassesTheCodeOnAndSaysWhatItMeans) {
    RunOptions options;
    // A folder of its own for each case: missing.bmp is surely missing, and the path that the
    // launcher's line must name is known.
    options.working_dir = TempDir();
    const std::vector<uint8_t> picture = ReadFile(Sample("astronaut.bmp"));
    // The first 2000 bytes keep the start of the picture and lose the rest, so a program that
    // reads on runs past the end of the file.
    WriteFile(options.working_dir, "short.bmp", std::vector<uint8_t>(picture.begin(), picture.begin() + 2000));
    // A folder where a viewer looks for its picture.
    fs::create_directory(options.working_dir + "/ICE2.BMP");
    std::vector<std::string> args{"run"};
    for (const std::string& arg : GetParam().args) {
        args.push_back(arg == "PICTURE" ? Sample("astronaut.bmp") : arg == "SHORT" ? "short.bmp" : arg);
    }
    const RunResult run = Launcher(args, options);
    EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
    std::string fragment = GetParam().fragment;
    // CWD stands for the working folder in its canonical form, so the expectation also holds when
    // the temporary folder is reached through a symbolic link.
    if (const size_t at = fragment.find("CWD"); at != std::string::npos) {
        fragment.replace(at, 3, fs::canonical(options.working_dir).string());
    }
    // Needs a branch of its own: searching for an empty text succeeds in any text, while here
    // nothing at all may have been written.
    if (fragment.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(fragment), std::string::npos) << run.err;
    }
}

// In the first group the program ran, and its own code comes back with a line on what it means;
// the bad seed gives 64 that way too. An exit code of 0 gets no line. In the group after the
// second note the launcher itself refuses with 64. vgalab_tests and keyecho are refused by the
// list of programs, whatever the build folder holds.
INSTANTIATE_TEST_SUITE_P(
    Launcher, RunThroughTheLauncher,
    testing::Values(
        ProgramEnd{{"--keys", "Esc", "viewbmp", "PICTURE"}, 0, ""},
        ProgramEnd{{"viewbmp"}, 1, "vgalab run: viewbmp ended with exit code 1: wrong number of arguments (usage:"},
        ProgramEnd{{"viewbmp", "a.bmp", "b.bmp"}, 1, "usage: viewbmp PICTURE"},
        ProgramEnd{{"viewbmp", "missing.bmp"}, 2, "the file cannot be opened: CWD/missing.bmp"},
        ProgramEnd{{"viewbmp", "./x/../missing.bmp"}, 2, "the file cannot be opened: CWD/missing.bmp"},
        // A viewer takes no argument: what it could not open is its ICE2.BMP.
        ProgramEnd{{"bmp256"}, 5, "exit code 5: access denied: CWD/ICE2.BMP cannot be opened as a file"},
        ProgramEnd{{"bmp256", "x.bmp"}, 5, "exit code 5: access denied: CWD/ICE2.BMP cannot be opened as a file"},
        ProgramEnd{{"--adapter", "ega", "viewbmp", "PICTURE"}, 3, "cannot be set on this adapter (ega)"},
        ProgramEnd{{"--keys", "", "viewbmp", "PICTURE"}, 255, "exit code 255: Ctrl-Break, or the end of the key"},
        ProgramEnd{{"--keys", "Esc", "graybuf", "SHORT"}, 100, "exit code 100: run-time error 100, a read past"},
        ProgramEnd{{"--seed", "x", "viewbmp", "PICTURE"}, 64, "exit code 64: a bad platform setting"},
        // What the launcher refuses: only the programs of programs.txt run.
        ProgramEnd{{"../../../../usr/bin/id"}, 64, "is not a program of programs.txt (viewbmp, "},
        ProgramEnd{{"vgalab_tests"}, 64, "vgalab_tests is not a program of programs.txt"},
        ProgramEnd{{"keyecho"}, 64, "keyecho is not a program of programs.txt"},
        ProgramEnd{{"."}, 64, ". is not a program of programs.txt"},
        ProgramEnd{{"viewbpm"}, 64, "viewbpm is not a program of programs.txt; did you mean viewbmp? (viewbmp, "},
        ProgramEnd{{"--keys"}, 64, "vgalab run: --keys needs a value"}),
    [](const testing::TestParamInfo<ProgramEnd>& tested) { return CaseName(tested.index, tested.param.args); });

// --keys, --shots, --trace and --seed stand before the program's name and are the launcher's to
// pass on; the files they produce show that they arrived.
TEST(Launcher, RunOptionsReachTheProgram) {
    const std::string dir = TempDir();
    const RunResult run = Launcher({"run", "--keys", "x Esc", "--shots", dir + "/shots", "--trace", dir + "/trace.txt",
                                    "--seed", "5", "viewbmp", Sample("astronaut.bmp")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/shots/000.png"));
    // INT 10h with AX=0013h is the BIOS call that sets the 320x200 mode with 256 colours, so the
    // trace holds the program's real calls.
    EXPECT_NE(ReadText(dir + "/trace.txt").find("int10 ax=0013"), std::string::npos);
}

// The folder in which `run --picture` makes its scratch folders, empty again
// after every run.
struct PictureRun {
    // Kept apart from the scratch folder, so that shots and traces written here are not mistaken
    // for leftovers.
    std::string caller = TempDir();  // the folder the launcher is called from
    std::string scratch = TempDir();
    // TMPDIR sends the launcher's temporary folders to SCRATCH, where the test can look at them.
    RunOptions Options() const {
        RunOptions options;
        options.working_dir = caller;
        options.env["TMPDIR"] = scratch;
        return options;
    }
    bool ScratchIsEmpty() const { return fs::is_empty(scratch); }
};

TEST(Launcher, APictureRunShowsTheFileAsICE2BMPAndLeavesNoScratchFolder) {
    const PictureRun where;
    // viewbmp opens the name it is given, here the copy in its folder,
    // in any case; the shots go to the caller's folder.
    for (const char* name : {"ICE2.BMP", "ice2.bmp"}) {
        SCOPED_TRACE(name);
        // A shots folder for each pass, so the second pass cannot succeed on the picture the first
        // one left.
        const std::string shots = std::string("shots-") + name;
        // The shots folder and the trace are relative names. They must resolve against the
        // caller's folder although the program runs with the scratch folder's ICE2.BMP.
        const RunResult run = Launcher({"run", "--picture", Sample("rocket.bmp"), "--keys", "Esc", "--shots", shots,
                                        "--trace", "trace.txt", "viewbmp", name},
                                       where.Options());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(where.ScratchIsEmpty());
        ASSERT_TRUE(fs::exists(where.caller + "/" + shots + "/000.png"));
        EXPECT_TRUE(fs::exists(where.caller + "/trace.txt"));
        // The reference is viewbmp itself, started without the launcher on the same sample: the
        // pixels must agree, not just the files exist.
        RunOptions direct;
        direct.keys = "Esc";
        direct.shots = true;
        const RunResult reference = RunProgram("viewbmp", {Sample("rocket.bmp")}, direct);
        ASSERT_EQ(reference.Shots().size(), 1u);
        EXPECT_EQ(LoadShot(where.caller + "/" + shots + "/000.png").pixels, LoadShot(reference.Shots()[0]).pixels);
    }
}

// With --picture given as well, an argument that names a file in the caller's folder still means
// that file.
TEST(Launcher, APictureRunKeepsTheArgumentsOfTheCallersFolder) {
    const PictureRun where;
    // Another picture than the one for --picture, so the pixels tell which of the two was shown.
    WriteFile(where.caller, "mine.bmp", ReadFile(Sample("camera.bmp")));
    const RunResult run = Launcher({"run", "--picture", Sample("rocket.bmp"), "--keys", "Esc", "--shots", "shots",
                                    "viewbmp", "mine.bmp"},
                                   where.Options());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    RunOptions direct;
    direct.keys = "Esc";
    direct.shots = true;
    const RunResult reference = RunProgram("viewbmp", {Sample("camera.bmp")}, direct);
    ASSERT_EQ(reference.Shots().size(), 1u);
    EXPECT_EQ(LoadShot(where.caller + "/shots/000.png").pixels, LoadShot(reference.Shots()[0]).pixels);
    // A name of nothing in the caller's folder is the program's to look for.
    const RunResult missing =
        Launcher({"run", "--picture", Sample("rocket.bmp"), "viewbmp", "missing.bmp"}, where.Options());
    // The program's own code for a file it cannot open. A failed run must clear its scratch folder
    // as well.
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(where.ScratchIsEmpty());
}

// Here viewbmp finds ICE2.BMP by a relative name, which works only if it was started in the
// caller's folder.
TEST(Launcher, WithoutAPictureTheProgramRunsInTheCallersFolder) {
    const PictureRun where;
    WriteFile(where.caller, "ICE2.BMP", ReadFile(Sample("rocket.bmp")));
    const RunResult run = Launcher({"run", "--keys", "Esc", "viewbmp", "ICE2.BMP"}, where.Options());
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

// Each bad --picture is refused with a line of its own before a program starts or a folder is
// made.
TEST(Launcher, APictureThatCannotBeReadIsBadUsageAndNothingRuns) {
    const PictureRun where;
    fs::create_directory(where.caller + "/folder.bmp");
    struct Case {
        std::string picture, fragment;
    };
    WriteFile(where.caller, "ICE2.BMP", ReadFile(Sample("rocket.bmp")));  // what an empty name would find
    // An empty name, a name of nothing and a folder. The empty one needs a check of its own, as
    // joined to a folder it would still name something that exists.
    for (const Case& c : {Case{"", "vgalab run: --picture needs a file name"},
                          Case{"missing.bmp", "vgalab run: --picture missing.bmp: No such file or directory"},
                          Case{"folder.bmp", "vgalab run: --picture folder.bmp: a folder, not a picture"}}) {
        SCOPED_TRACE(c.picture);
        const RunResult run =
            Launcher({"run", "--picture", c.picture, "--shots", "shots", "viewbmp", "ICE2.BMP"}, where.Options());
        EXPECT_EQ(run.exit_code, launcher::kUsageExitCode);
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
        // The shots folder would be the first trace of a program that ran after all.
        EXPECT_FALSE(fs::exists(where.caller + "/shots"));
        EXPECT_TRUE(where.ScratchIsEmpty());
    }
}

// Every file below DIR, folders too, as they take room on the disk, in bytes.
uint64_t DiskUse(const std::string& dir) {
    // Counts allocated blocks, in the units of 512 bytes that st_blocks uses, not file lengths, so
    // the holes of a sparse file count for nothing.
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        // lstat looks at a link itself; stat would add the blocks of the picture it points to. An
        // entry that cannot be examined is left out of the sum.
        if (::lstat(entry.path().c_str(), &st) == 0) bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

// Starts the launcher by hand with fork, as the scratch folder has to be examined while the
// program is still waiting for its key.
TEST(Launcher, APictureRunLinksAFileWhateverItsSize) {
    const PictureRun where;
    // A picture at the start of a large sparse file: the viewer reads the picture only.
    const std::string big = WriteFile(where.caller, "big.bmp", ReadFile(Sample("coffee-240x160-8bit.bmp")));
    // 256 MiB, or 268435456 bytes. truncate lengthens the file with a hole, so the test itself
    // takes little room on the disk.
    constexpr off_t kBigBytes = off_t{256} << 20;
    ASSERT_EQ(::truncate(big.c_str(), kBigBytes), 0);
    const std::string shots = where.caller + "/shots";
    // The child reads its keys from this pipe. The parent holds the writing end and so decides
    // when the viewer may end.
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    const std::string launcher = BinDir() + "/vgalab-launcher";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Headless without a script the viewer waits for a key from the pipe.
        ::dup2(keys[0], 0);
        ::close(keys[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::setenv(pc::kHeadlessVariable, "1", 1);
        ::setenv("TMPDIR", where.scratch.c_str(), 1);
        ::execl(launcher.c_str(), launcher.c_str(), "run", "--no-build", "--picture", big.c_str(), "--shots",
                shots.c_str(), "bmp256", nullptr);
        ::_exit(127);
    }
    ::close(keys[0]);
    // Looks every 10 ms, at most 6000 times, about a minute. The shot shows that the viewer is up
    // and the scratch folder in use.
    for (int i = 0; i < 6000 && !fs::exists(shots + "/000.png"); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(shots + "/000.png"));
    // The run's ICE2.BMP is the file itself, and its folder holds next to nothing.
    std::vector<fs::path> folders;
    // There must be exactly one entry, as the checks that follow look into the first.
    for (const auto& entry : fs::directory_iterator(where.scratch)) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    // A symbolic link, and one that leads to the big file itself: a copy would fail both checks.
    EXPECT_TRUE(fs::is_symlink(folders[0] / "ICE2.BMP"));
    EXPECT_TRUE(fs::equivalent(folders[0] / "ICE2.BMP", big));
    // Less than 1 MiB for the whole scratch folder, against a picture of 256 MiB.
    EXPECT_LT(DiskUse(where.scratch), uint64_t{1} << 20);
    // 0x1b is the Esc key, which ends the viewer; only then can waitpid return.
    ASSERT_EQ(::write(keys[1], "\x1b", 1), 1);
    ::close(keys[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(where.ScratchIsEmpty());
    // The launcher removed the link with its folder, and the file behind it kept its full length.
    EXPECT_EQ(fs::file_size(big), static_cast<uintmax_t>(kBigBytes));
    // What it showed is what the picture alone shows.
    const RunResult reference = Launcher({"run", "--picture", Sample("coffee-240x160-8bit.bmp"), "--keys", "Esc",
                                          "--shots", "reference", "bmp256"},
                                         where.Options());
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    // The small sample is the start of the big file, so both runs must show the same pixels.
    EXPECT_EQ(LoadShot(shots + "/000.png").pixels, LoadShot(where.caller + "/reference/000.png").pixels);
}

// A fifo and a pipe can be read only once, so the launcher has to keep what it reads for the
// program. Both are compared with a run on the plain file.
TEST(Launcher, APictureThroughAFifoOrAPipeIsKeptForTheRun) {
    const PictureRun where;
    const std::vector<uint8_t> picture = ReadFile(Sample("coffee-240x160-8bit.bmp"));
    const std::string fifo = where.caller + "/picture.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer's open waits for the launcher's, as a shell's `cat pic.bmp > fifo` would.
    std::thread writer([&] {
        // Opening a fifo for writing blocks until somebody opens it for reading. That is why this
        // runs in a thread of its own, while the main thread starts the launcher.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        // A write to a fifo may take fewer bytes than offered, so the loop goes on from where the
        // last one stopped.
        for (size_t put = 0; put < picture.size();) {
            const ssize_t n = ::write(fd, picture.data() + put, picture.size() - put);
            // A failed write ends the loop instead of repeating it for ever.
            if (n <= 0) break;
            put += static_cast<size_t>(n);
        }
        ::close(fd);
    });
    const RunResult fifo_run =
        Launcher({"run", "--picture", fifo, "--keys", "Esc", "--shots", "fifo", "bmp256"}, where.Options());
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // not yet joined ends the whole test program.
    writer.join();
    ASSERT_EQ(fifo_run.exit_code, 0) << fifo_run.err;
    RunOptions piped = where.Options();
    // The sample's path is $0 and the launcher with its arguments is "$@". A pipeline's exit code
    // is that of its last command, here the launcher's. The keys come from --keys, so standard
    // input is free for the picture.
    piped.wrapper = {"/bin/sh", "-c", "cat \"$0\" | \"$@\"", Sample("coffee-240x160-8bit.bmp")};
    const RunResult pipe_run =
        Launcher({"run", "--picture", "/dev/stdin", "--keys", "Esc", "--shots", "pipe", "bmp256"}, piped);
    ASSERT_EQ(pipe_run.exit_code, 0) << pipe_run.err;
    EXPECT_TRUE(where.ScratchIsEmpty());
    const RunResult file_run = Launcher(
        {"run", "--picture", Sample("coffee-240x160-8bit.bmp"), "--keys", "Esc", "--shots", "file", "bmp256"},
        where.Options());
    ASSERT_EQ(file_run.exit_code, 0) << file_run.err;
    const auto shown = LoadShot(where.caller + "/file/000.png").pixels;
    EXPECT_EQ(LoadShot(where.caller + "/fifo/000.png").pixels, shown);
    EXPECT_EQ(LoadShot(where.caller + "/pipe/000.png").pixels, shown);
}

// Stops the launcher while its program waits for a key, when the scratch folder is surely in use.
TEST(Launcher, APictureRunEndedByASignalLeavesNoScratchFolder) {
    const PictureRun where;
    const std::string shots = where.caller + "/shots";
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    const std::string launcher = BinDir() + "/vgalab-launcher", picture = Sample("rocket.bmp");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program waits for a key from the pipe, which stays open.
        ::dup2(keys[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv(pc::kHeadlessVariable, "1", 1);
        ::setenv("TMPDIR", where.scratch.c_str(), 1);
        ::execl(launcher.c_str(), launcher.c_str(), "run", "--no-build", "--picture", picture.c_str(), "--shots",
                shots.c_str(), "viewbmp", "ICE2.BMP", nullptr);
        ::_exit(127);
    }
    ::close(keys[0]);
    // Waits up to about a minute for the first shot, the sign that the program has started and
    // drawn.
    for (int i = 0; i < 6000 && !fs::exists(shots + "/000.png"); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(shots + "/000.png"));
    // The folder must be there now, or finding it empty at the end would prove nothing.
    EXPECT_FALSE(where.ScratchIsEmpty());
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The launcher must end by the signal itself, not by an exit code that stands for it, so that
    // its caller sees a process ended by SIGTERM.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(where.ScratchIsEmpty());
    ::close(keys[1]);
}

// An output on an input, or two on one file, is bad usage before anything
// runs; the program itself never sees the file --picture names, only its copy.
TEST(Launcher, AnOutputOnAnInputOrAnotherOutputIsBadUsageAndNothingRuns) {
    // One picture in the caller's folder serves as input in all cases, and its bytes are compared
    // after each run.
    const PictureRun where;
    const std::vector<uint8_t> picture = ReadFile(Sample("coffee-240x160-8bit.bmp"));
    WriteFile(where.caller, "pic.bmp", picture);
    // Options with a part of the line they must get. The second case spells one file in two ways,
    // so paths are compared, not words. The last has two outputs on a file that does not exist
    // yet, in a folder that does not exist either.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--record", "pic.bmp", "--picture", "pic.bmp", "bmp256"}, "/pic.bmp is the --picture file pic.bmp"},
        {{"--trace", "pic.bmp", "--picture", "./pic.bmp", "bmp256"}, "/pic.bmp is the --picture file ./pic.bmp"},
        {{"--trace", "pic.bmp", "grayscal", "pic.bmp"}, "--trace pic.bmp is the program's argument pic.bmp"},
        {{"--record", "new/out", "--trace", "new/out", "viewbmp", "pic.bmp"}, "--record new/out and --trace new/out"},
    };
    for (const auto& [options, said] : cases) {
        std::vector<std::string> args{"run", "--headless", "--keys", "Esc"};
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(launcher::JoinWords(args));
        const RunResult run = Launcher(args, where.Options());
        EXPECT_EQ(run.exit_code, launcher::kUsageExitCode) << run.err;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        // The input still has its bytes. With pic.bmp as the one file below the folder, no output
        // was begun either.
        EXPECT_EQ(ReadFile(where.caller + "/pic.bmp"), picture);
        EXPECT_EQ(FilesBelow(where.caller), 1u);
        EXPECT_FALSE(fs::exists(where.caller + "/new"));
        EXPECT_TRUE(where.ScratchIsEmpty());
    }
}

// A signal that ends a run, sent to the launcher or to the whole group as the
// terminal and job control send them, leaves nothing of its outputs.
struct SignalToARun {
    // The name serves both as the case's name and as what GoogleTest prints for it.
    const char* name;
    int number;
    bool to_group;  // else to the launcher alone, which passes it on
};

void PrintTo(const SignalToARun& s, std::ostream* os) { *os << s.name; }

class ASignalToARun : public ::testing::TestWithParam<SignalToARun> {};

// Both outputs lie in folders that do not exist yet, so the launcher has to take back the folders
// it made as well as the files.
TEST_P(ASignalToARun, LeavesNothingOfItsOutputsAndEndsTheLauncherSo) {
    const std::string dir = TempDir();
    WaitingRun run = StartWaiting("vgalab-launcher", {"run", "--no-build", "--trace", dir + "/new/trace/trace.txt",
                                                      "--record", dir + "/new/run.webp", "viewbmp",
                                                      Sample("astronaut.bmp")});
    // Without this wait the signal could come before the outputs exist, and an empty folder would
    // then prove nothing.
    ASSERT_TRUE(WaitForFiles(dir, 2)) << "the trace and the recording begun";
    // A negative number sends the signal to the whole process group, which holds the program too;
    // a positive one reaches the launcher alone.
    ASSERT_EQ(::kill(GetParam().to_group ? -run.pid : run.pid, GetParam().number), 0);
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().number) << status;
    // Even new and new/trace must be gone. The message is evaluated only on failure, when the
    // folder has an entry to name.
    EXPECT_TRUE(fs::is_empty(dir)) << *fs::directory_iterator(dir);
}

// The first two cases need the launcher to pass the signal on. In the others launcher and program
// get it at the same moment, and the launcher must still clear up before it ends.
INSTANTIATE_TEST_SUITE_P(Launcher, ASignalToARun,
                         ::testing::Values(SignalToARun{"terminate_to_the_launcher", SIGTERM, false},
                                           SignalToARun{"hang_up_to_the_launcher", SIGHUP, false},
                                           SignalToARun{"interrupt_to_the_group", SIGINT, true},
                                           SignalToARun{"terminate_to_the_group", SIGTERM, true},
                                           SignalToARun{"quit_to_the_group", SIGQUIT, true}),
                         [](const ::testing::TestParamInfo<SignalToARun>& p) { return std::string(p.param.name); });

// Calls RunCommand in a forked child instead of starting the launcher, so the source tree, the
// build folder and the list can all be made up here.
TEST(Launcher, APictureRunEndedByASignalWhileItsProgramIsBuiltLeavesNoScratchFolder) {
    const PictureRun where;
    const fs::path root = TempDir();
    const launcher::Workbench workbench{.source_dir = root / "src", .build_dir = root / "build"};
    fs::create_directories(workbench.source_dir);
    // A tree that was never built: `run` builds first, with a build script that waits to be ended.
    const fs::path started = root / "started";
    // Creates the marker file, then becomes sleep by exec, so the script and the waiting are one
    // process and a signal leaves no sleep behind.
    std::ofstream(workbench.Script()) << "#!/bin/sh\n: > '" << started.string() << "'\nexec sleep 120\n";
    fs::permissions(workbench.Script(), fs::perms::owner_all);
    launcher::ProgramsList list;
    std::string error;
    // The smallest list that will do: one program line of five fields, parsed from text instead of
    // read from a file.
    ASSERT_TRUE(launcher::ParseProgramsList("bmp256 | viewers | --picture x.bmp | Esc | a run\n", &list, &error))
        << error;
    launcher::RunRequest request;
    request.name = "bmp256";
    // The picture is what makes the run need a scratch folder.
    request.picture = Sample("rocket.bmp");
    const pid_t pid = ::fork();
    // The child leaves by _exit with RunCommand's code, so it does not run on into the rest of the
    // tests.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::setenv("TMPDIR", where.scratch.c_str(), 1);
        ::_exit(launcher::RunCommand(workbench, list, request));
    }
    // The marker shows that the build script runs, so the signal falls into the build and not
    // before it.
    for (int i = 0; i < 6000 && !fs::exists(started); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(started));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(where.ScratchIsEmpty());
}

// Options after the program's name are passed to it untouched. viewbmp therefore gets three
// arguments instead of one and fails with 1, and the launcher adds a hint on where the option
// went.
TEST(Launcher, ALauncherOptionAfterNameIsTheProgramsWithAHint) {
    const RunResult run = Launcher({"run", "viewbmp", Sample("astronaut.bmp"), "--keys", "Esc"});
    EXPECT_EQ(run.exit_code, 1);  // three arguments for viewbmp
    EXPECT_NE(run.err.find("vgalab run: --keys after viewbmp goes to viewbmp as it is"), std::string::npos) << run.err;
}

TEST(Launcher, TheScriptWorksThroughALinkFromAnotherFolder) {
    const std::string dir = TempDir();
    fs::create_symlink(SourceDir() + "/vgalab", dir + "/vgalab-link");
    RunOptions options;
    options.working_dir = dir;
    // BinDir() is the bin folder of this build and its parent the build folder, so the script
    // called through the link uses this build.
    options.env[pc::kBuildDirVariable] = fs::path(BinDir()).parent_path().string();
    // The link in place of the launcher: sh drops the launcher's path.
    options.wrapper = {"/bin/sh", "-c", "shift; exec ./vgalab-link \"$@\"", "sh"};
    const RunResult run = Launcher({"run", "viewbmp", "missing.bmp"}, options);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    // The missing file is sought in the folder the script was called from, neither beside the
    // script nor where the link leads.
    EXPECT_NE(run.err.find("cannot be opened: " + fs::canonical(dir).string() + "/missing.bmp"), std::string::npos)
        << run.err;
}

TEST(Launcher, TheScriptHandsOverToABuiltLauncherAtOnceForItToCheckItself) {
    // A tree of the script alone, whose launcher says how it was started.
    const std::string dir = TempDir();
    fs::copy_file(SourceDir() + "/vgalab", dir + "/vgalab");
    fs::create_directories(dir + "/build/bin");
    std::ofstream(dir + "/build/bin/vgalab-launcher")
        << "#!/bin/sh\necho \"${" << launcher::kCheckLauncherVariable << "-unset} $*\"\n";
    fs::permissions(dir + "/build/bin/vgalab-launcher", fs::perms::owner_all);
    // Built after the script: one built before is built again first.
    const std::string launcher = dir + "/build/bin/vgalab-launcher";
    // A full second later, so the order of the two file times is clear even where they are stored
    // coarsely.
    fs::last_write_time(launcher, fs::last_write_time(dir + "/vgalab") + std::chrono::seconds(1));
    RunOptions options;
    options.working_dir = dir;
    // shift drops the path of the real launcher that RunProgram puts first. The build folder
    // variable is unset so that the script looks in the build folder beside itself.
    options.wrapper = {"/bin/sh", "-c", "shift; unset " + std::string(pc::kBuildDirVariable) + "; exec ./vgalab \"$@\"",
                       "sh"};
    const RunResult run = RunProgram("vgalab-launcher", {"run", "viewbmp", "a b.bmp"}, options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The 1 is the variable as the script set it, which asks the launcher to check itself; the
    // rest are the user's words. echo joins them by spaces, so this does not show where one
    // argument ends.
    EXPECT_EQ(run.out, "1 run viewbmp a b.bmp\n");
}

// vgalab-run built after the script, before it, or not at all.
enum class RunBuilt { kAfterTheScript, kBeforeTheScript, kNot };

// One command, the state of vgalab-run, and which of the two executables must answer.
struct HandOver {
    const char* name;
    const char* command;
    RunBuilt run_built;
    const char* started;  // what the executable started printed
};

void PrintTo(const HandOver& c, std::ostream* os) { *os << c.name; }

class TheScriptHandingOver : public testing::TestWithParam<HandOver> {};

// A run starts vgalab-run when it is current by the script's measure, and the
// launcher otherwise; every other command the launcher.
TEST_P(TheScriptHandingOver, StartsARunsOwnExecutableForARunOnly) {
    const std::string dir = TempDir();
    fs::copy_file(SourceDir() + "/vgalab", dir + "/vgalab");
    fs::create_directories(dir + "/build/bin");
    // Taken once from the copy, so both executables are dated against the same moment.
    const auto script_time = fs::last_write_time(dir + "/vgalab");
    for (const std::string executable : {launcher::kLauncherExecutable, launcher::kRunExecutable}) {
        const bool run = executable == launcher::kRunExecutable;
        // The launcher is there in every case; only vgalab-run may be missing.
        if (run && GetParam().run_built == RunBuilt::kNot) continue;
        const std::string path = dir + "/build/bin/" + executable;
        std::ofstream(path) << "#!/bin/sh\necho \"" << executable << " ${" << launcher::kCheckLauncherVariable
                            << "-unset} $*\"\n";
        fs::permissions(path, fs::perms::owner_all);
        const bool before = run && GetParam().run_built == RunBuilt::kBeforeTheScript;
        // One second to either side of the script: the launcher comes out newer in every case,
        // vgalab-run older when the case asks for it.
        fs::last_write_time(path, script_time + std::chrono::seconds(before ? -1 : 1));
    }
    RunOptions options;
    options.working_dir = dir;
    options.wrapper = {"/bin/sh", "-c", "shift; unset " + std::string(pc::kBuildDirVariable) + "; exec ./vgalab \"$@\"",
                       "sh"};
    const RunResult run = RunProgram("vgalab-launcher", {GetParam().command, "viewbmp"}, options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, GetParam().started);
}

// Only a run with a vgalab-run newer than the script goes to it. A demo goes to the launcher
// although vgalab-run is just as new, and so does a run whose executable is older than the script
// or missing.
INSTANTIATE_TEST_SUITE_P(
    Launcher, TheScriptHandingOver,
    testing::Values(HandOver{"RunToItsOwn", "run", RunBuilt::kAfterTheScript, "vgalab-run 1 run viewbmp\n"},
                    HandOver{"DemoToTheLauncher", "demo", RunBuilt::kAfterTheScript, "vgalab-launcher 1 demo viewbmp\n"},
                    HandOver{"RunOlderThanTheScriptToTheLauncher", "run", RunBuilt::kBeforeTheScript,
                             "vgalab-launcher 1 run viewbmp\n"},
                    HandOver{"RunNotBuiltToTheLauncher", "run", RunBuilt::kNot, "vgalab-launcher 1 run viewbmp\n"}),
    [](const testing::TestParamInfo<HandOver>& tested) { return std::string(tested.param.name); });

// The launcher's run is vgalab-run's: the same arguments, in place of the launcher.
TEST(Launcher, RunIsHandedOverToTheRunsOwnExecutable) {
    const std::string dir = TempDir();
    fs::create_directories(dir + "/build/bin");
    const std::string run = dir + "/build/bin/" + launcher::kRunExecutable;
    // Prints the path it was started by as well, which shows which file ran.
    std::ofstream(run) << "#!/bin/sh\necho \"$0 $*\"\n";
    fs::permissions(run, fs::perms::owner_all);
    RunOptions options;
    options.env[pc::kBuildDirVariable] = dir + "/build";
    // RunProgram, not Launcher(), which would insert --no-build and so change the arguments
    // expected back.
    const RunResult handed = RunProgram("vgalab-launcher", {"run", "--keys", "Esc", "viewbmp", "a b.bmp"}, options);
    EXPECT_EQ(handed.exit_code, 0) << handed.err;
    // The command word "run" is passed on too, so vgalab-run gets the same line as the launcher
    // did.
    EXPECT_EQ(handed.out, run + " run --keys Esc viewbmp a b.bmp\n");
}

// Besides the launcher's own end this checks that its program ends: the program holds the writing
// end of the output pipe, so the pipe closes only when both are gone.
TEST(Launcher, ASignalThatEndsTheLauncherEndsTheProgramAndTheLauncherAlike) {
    const std::string shots = TempDir() + "/shots";
    // One pipe gives the program its keys, the other collects what launcher and program print.
    int keys[2], output[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::pipe(output), 0);
    const std::string launcher = BinDir() + "/vgalab-launcher", picture = Sample("astronaut.bmp");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Headless without a script the program reads its keys from the pipe, which stays open.
        ::dup2(keys[0], 0);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::setenv(pc::kHeadlessVariable, "1", 1);
        ::execl(launcher.c_str(), launcher.c_str(), "run", "--no-build", "--shots", shots.c_str(), "viewbmp",
                picture.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(keys[0]);
    ::close(output[1]);
    // The first shot comes at the first key read: the program is then waiting.
    for (int i = 0; i < 6000 && !fs::exists(shots + "/000.png"); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(shots + "/000.png"));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Ended by SIGTERM itself, as a shell or another caller expects of a process that was told to
    // stop.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // The output pipe ends once the program has ended too: no program left behind.
    pollfd ended{.fd = output[0], .events = POLLIN, .revents = 0};
    std::string text;
    char buffer[256];
    // Each wait lasts at most a minute, so a program left behind makes the loop give up instead of
    // hanging the tests. read gives 0 once every writer has closed the pipe.
    while (::poll(&ended, 1, 60000) == 1) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    // 15 is SIGTERM; the launcher still reports its program's end before its own.
    EXPECT_NE(text.find("viewbmp was ended by signal 15"), std::string::npos) << text;
    ::close(output[0]);
    ::close(keys[1]);
}

// Runs the whole list of programs for real, checks the page against that list, then runs the demo
// again over its own result and once more over a folder with a foreign file.
TEST(Launcher, TheDemoWritesAPageWithEveryRunOfTheList) {
    const std::string out = TempDir() + "/demo";
    const RunResult run = Launcher({"demo", "--out", out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The path of the page is all that goes to standard output, so a script can use it as it is.
    EXPECT_EQ(run.out, out + "/index.html\n");
    const std::string page = ReadText(out + "/index.html");
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_TRUE(page.ends_with("</body></html>\n"));
    // Read from the same programs.txt as the demo uses, so the expectations follow the list when a
    // line is added.
    launcher::ProgramsList list;
    std::string error;
    ASSERT_TRUE(launcher::ReadProgramsList(SourceDir() + "/programs.txt", &list, &error)) << error;
    EXPECT_EQ(Count(page, "<section id="), list.lines.size());
    const std::vector<std::string> ids = launcher::RunIds(list.lines);
    for (size_t i = 0; i < list.lines.size(); ++i) {
        // The folder's name holds the position in the list as well as the program's name, as in
        // 00-viewbmp, so a program listed twice gets two folders.
        const std::string folder = launcher::DemoFolderName(static_cast<int>(i), list.lines[i].name);
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::exists(out + "/" + folder + ".txt"));
        // Each run in the index and in a section of its own, by its id, with its recording.
        EXPECT_EQ(Count(page, "<a class=\"card\" href=\"#" + ids[i] + "\">"), 1u);
        EXPECT_EQ(Count(page, "<section id=\"" + ids[i] + "\">"), 1u);
        // A WebP file starts with RIFF and a size of four bytes; the word WEBP follows at byte 8.
        EXPECT_EQ(ReadText(out + "/" + folder + ".webp").substr(8, 4), "WEBP");
        // Takes the script up to the first space or star: "Esc" has neither and stays whole,
        // "Down*3 Esc" would give "Down".
        const std::string first_key = list.lines[i].keys.substr(0, list.lines[i].keys.find_first_of(" *"));
        EXPECT_NE(page.find("<kbd>" + launcher::HtmlEscape(first_key) + "</kbd>"),
                  std::string::npos);
    }
    // The first line of the list, written out in full, checks how heading, id and description fit
    // together.
    EXPECT_NE(page.find("<section id=\"viewbmp-astronaut\"><h2>viewbmp astronaut.bmp</h2>\n<p class=\"about\">" +
                        launcher::HtmlEscape(launcher::ReadProgramAbout(SourceDir(), list.lines[0])) + "</p>\n"),
              std::string::npos) << "what the program shows and its keys, from its header comment";
    EXPECT_NE(page.find("<figure><img src=\"00-viewbmp.webp\" alt=\"viewbmp: recording\" loading=\"lazy\">"),
              std::string::npos);
    // The last picture: as a player's picture until it plays when the browser build is there.
    if (fs::exists(out + "/web/vgalab-wasm.js")) {
        EXPECT_NE(page.find("<img class=\"poster\" src=\"00-viewbmp/000.png\" alt=\"viewbmp: last picture, before any key\""),
                  std::string::npos);
        // One player for each run, not just for the first.
        EXPECT_EQ(Count(page, "<div class=\"player\""), list.lines.size());
    } else {
        EXPECT_NE(page.find("<figure><img src=\"00-viewbmp/000.png\" alt=\"viewbmp: last picture\" loading=\"lazy\">"
                            "<figcaption>last picture, before any key</figcaption></figure>\n"),
                  std::string::npos);
    }
    // The command is shown as a user can type it, with the seed fixed at 1.
    EXPECT_NE(page.find("<p><code>./vgalab run --record " + out + "/00-viewbmp.webp --shots " + out +
                        "/00-viewbmp --seed 1 --keys Esc viewbmp samples/astronaut.bmp</code>: exit code 0</p>\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(out + "/00-viewbmp/000.png"));
    // A second demo replaces the page of the first, and leaves nothing beside it.
    EXPECT_TRUE(fs::exists(out + "/" + launcher::kDemoFilesList));
    // Removed so that finding the shot again proves the second demo made it.
    fs::remove_all(out + "/00-viewbmp");
    EXPECT_EQ(Launcher({"demo", "--out", out}).exit_code, 0);
    EXPECT_TRUE(fs::exists(out + "/00-viewbmp/000.png"));
    // Byte for byte the same page, so nothing in it may depend on the time or on the run.
    EXPECT_EQ(ReadText(out + "/index.html"), page);
    // The one entry is the demo's own folder: no half-made page and no old one is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(out).parent_path()), fs::directory_iterator()), 1);
    // A file of the user's in it, and the page is not the demo's to replace any more.
    std::ofstream{out + "/notes.txt"} << "mine";
    const RunResult third = Launcher({"demo", "--out", out});
    EXPECT_EQ(third.exit_code, launcher::kUsageExitCode);
    EXPECT_NE(third.err.find("holds notes.txt, which no demo wrote: not replacing it"), std::string::npos) << third.err;
    // The refusal comes before anything is touched, so the earlier page is still whole.
    EXPECT_EQ(ReadText(out + "/index.html"), page);
}

// Two folders no demo wrote: one with a single note, and one that looks like a demo's because it
// has an index.html.
TEST(Launcher, TheDemoReplacesNoFolderButItsOwn) {
    const std::string out = TempDir();
    std::ofstream{out + "/notes.txt"} << "mine";
    const RunResult run = Launcher({"demo", "--out", out});
    EXPECT_EQ(run.exit_code, launcher::kUsageExitCode);
    EXPECT_NE(run.err.find("holds notes.txt, which no demo wrote: not replacing it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out + "/notes.txt"), "mine");
    // A website: its page is no demo's page, and all of it stays.
    const std::string site = TempDir() + "/site";
    fs::create_directories(site + "/sub");
    std::ofstream{site + "/index.html"} << "<p>mine</p>";
    std::ofstream{site + "/notes.txt"} << "notes";
    const RunResult website = Launcher({"demo", "--out", site});
    EXPECT_EQ(website.exit_code, launcher::kUsageExitCode);
    // The whole line, with the way out in brackets. It names index.html, so a page of that name
    // does not make a folder the demo's.
    EXPECT_EQ(website.err, "vgalab demo: " + site +
                               " holds index.html, which no demo wrote: not replacing it (give --out a new or empty "
                               "folder, or one a demo wrote)\n");
    EXPECT_EQ(ReadText(site + "/index.html"), "<p>mine</p>");
    EXPECT_EQ(ReadText(site + "/notes.txt"), "notes");
    EXPECT_TRUE(fs::is_directory(site + "/sub"));
    // Nothing was put beside the site either, before the refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(site).parent_path()), fs::directory_iterator()), 1);
}

// A build folder (VGALAB_BUILD_DIR) whose one program is PROGRAM, the shell script BODY.
std::string FakeBuild(const std::string& body, const std::string& name = "viewbmp") {
    // The folder returned is the value for the build folder variable: programs are looked up in
    // its bin folder. The launcher under test still comes from the real build.
    const std::string dir = TempDir();
    fs::create_directories(dir + "/bin");
    const std::string program = dir + "/bin/" + name;
    std::ofstream(program) << "#!/bin/sh\n" << body;
    fs::permissions(program, fs::perms::owner_all);
    return dir;
}

TEST(Launcher, ADemoWhosePathIsLostEndsWith74AndThePageInPlace) {
    RunOptions options = OutputToAFullDisk();
    // A program that ends at once with 0 keeps the demo short; this test is about the lost path,
    // not the pictures.
    options.env[pc::kBuildDirVariable] = FakeBuild("exit 0\n");
    const std::string out = TempDir() + "/page";
    const RunResult run = Launcher({"demo", "--out", out}, options);
    EXPECT_EQ(run.exit_code, launcher::kOutputLostExitCode) << run.err;
    // The page is finished before its path is printed, so a failed print costs the exit code but
    // not the page.
    EXPECT_NE(ReadText(out + "/index.html").find("<section id=\"viewbmp-astronaut\">"), std::string::npos);
}

enum class SentTo { kTheGroup, kTheLauncherAlone };  // the group: as the terminal sends Ctrl-C

// A signal, its receiver, and the program whose run it interrupts.
struct Stop {
    const char* name;
    int signal;
    SentTo to;
    const char* program;  // viewbmp runs on an argument, bmp256 on a --picture
};

void PrintTo(const Stop& stop, std::ostream* os) { *os << stop.name; }

class AStoppedDemo : public testing::TestWithParam<Stop> {};

// Sets up an old page and a fake program that waits, stops the demo in the middle of its first
// run, then checks that the old page, its surroundings, the scratch folder and the process group
// are as they should be.
TEST_P(AStoppedDemo, LeavesTheOldPageAsItWasAndNothingBeside) {
    // An earlier page, and a run that waits until it is ended, having noted that it runs.
    const std::string out = TempDir() + "/page", scratch = TempDir();
    fs::create_directories(out);
    // Without this list the folder would not count as a demo's, and the launcher would refuse it
    // before any run began.
    std::ofstream(out + "/" + launcher::kDemoFilesList)
        << "vgalab demo: the files it wrote, replaced whole by the next demo\nindex.html\n";
    std::ofstream(out + "/index.html") << "the old page";
    // The marker goes beside the shots folder the launcher passes in VGALAB_SHOTS. exec makes the
    // waiting process the program itself, so the signal ends it directly.
    const std::string build = FakeBuild(": > \"$VGALAB_SHOTS.started\"\nexec sleep 120\n", GetParam().program);
    const std::string launcher = BinDir() + "/vgalab-launcher";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // Above, the child puts itself at the head of a new process group, so a signal to the
        // group does not reach the tests. The parent makes the same call, and it does not matter
        // which comes first.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Some cases end the run by Ctrl-\, a core dump's signal: no core of it.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setenv(pc::kBuildDirVariable, build.c_str(), 1);
        ::setenv("TMPDIR", scratch.c_str(), 1);
        ::execl(launcher.c_str(), launcher.c_str(), "demo", "--no-build", "--out", out.c_str(), nullptr);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // The new page grows in a folder beside the old one, under a name the test does not know, so
    // every entry of the parent folder is searched for the marker.
    const auto started = [&] {
        for (const auto& entry : fs::directory_iterator(fs::path(out).parent_path())) {
            if (fs::exists(entry.path() / (std::string("00-") + GetParam().program + ".started"))) return true;
        }
        return false;
    };
    for (int i = 0; i < 6000 && !started(); ++i) ::usleep(10000);
    ASSERT_TRUE(started());
    // viewbmp takes its picture as an argument and needs no scratch folder; bmp256 runs with
    // --picture and must have one by now.
    EXPECT_EQ(fs::is_empty(scratch), std::string(GetParam().program) == "viewbmp");  // the picture's folder
    ::kill(GetParam().to == SentTo::kTheGroup ? -pid : pid, GetParam().signal);
    // A demo that goes on after the signal would run every such line of the list in turn.
    int status = 0;
    pid_t ended = 0;
    // Asks without blocking for about a minute, as a plain waitpid would hang the tests if the
    // demo went on.
    for (int i = 0; i < 6000 && ended == 0; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0) ::usleep(10000);
    }
    // Clears the whole group away and collects the child before failing, so that no sleeping
    // program outlives the test.
    if (ended == 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the demo went on after the signal";
    }
    // waitpid gives -1 on an error, which ends the loop above as well.
    ASSERT_EQ(ended, pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
    EXPECT_EQ(ReadText(out + "/index.html"), "the old page");
    // The two files are the list and the page put there at the start.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    // The unfinished page beside the old one has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(out).parent_path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(scratch));
    // Its run ended with it: nothing of the group is left.
    EXPECT_EQ(::kill(-pid, 0), -1);
}

// Each signal is sent to a plain run or to one with a scratch folder. Sent to the launcher alone,
// it must be passed on to the program, which would otherwise sleep on in the group.
INSTANTIATE_TEST_SUITE_P(
    Launcher, AStoppedDemo,
    testing::Values(Stop{"CtrlC", SIGINT, SentTo::kTheGroup, "viewbmp"},
                    Stop{"Sigterm", SIGTERM, SentTo::kTheLauncherAlone, "viewbmp"},
                    Stop{"Sighup", SIGHUP, SentTo::kTheLauncherAlone, "viewbmp"},
                    Stop{"SigintToTheLauncherAlone", SIGINT, SentTo::kTheLauncherAlone, "viewbmp"},
                    Stop{"CtrlCInAPictureRun", SIGINT, SentTo::kTheGroup, "bmp256"},
                    Stop{"SigintToTheLauncherAloneInAPictureRun", SIGINT, SentTo::kTheLauncherAlone, "bmp256"},
                    Stop{"CtrlBackslashInAPictureRun", SIGQUIT, SentTo::kTheGroup, "bmp256"},
                    Stop{"SigquitToTheLauncherAloneInAPictureRun", SIGQUIT, SentTo::kTheLauncherAlone, "bmp256"},
                    Stop{"SigtermInAPictureRun", SIGTERM, SentTo::kTheLauncherAlone, "bmp256"},
                    Stop{"SighupInAPictureRun", SIGHUP, SentTo::kTheLauncherAlone, "bmp256"}),
    [](const testing::TestParamInfo<Stop>& tested) { return std::string(tested.param.name); });

// The parameter is the whole command line; each one prints a help text.
class LostOutput : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(LostOutput, Is74WithALine) {
    const RunResult run = Launcher(GetParam(), OutputToAFullDisk());
    EXPECT_EQ(run.exit_code, launcher::kOutputLostExitCode) << run.err;
    // The exact line, the same for every command, with the system's reason for a full disk.
    EXPECT_EQ(run.err, "vgalab: the output could not be written: No space left on device\n");
}

// Help in its different spellings, for the launcher as a whole and for single commands: each has
// to notice that its text was lost.
INSTANTIATE_TEST_SUITE_P(Launcher, LostOutput,
                         testing::Values(std::vector<std::string>{"help"}, std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-h"}, std::vector<std::string>{"help", "run"},
                                         std::vector<std::string>{"--help", "demo"},
                                         std::vector<std::string>{"run", "--help"},
                                         std::vector<std::string>{"demo", "--help"},
                                         std::vector<std::string>{"build", "--help"},
                                         std::vector<std::string>{"bench", "-h"},
                                         std::vector<std::string>{"fuzz", "--help"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& tested) {
                             return CaseName(tested.index, tested.param);
                         });

// The full disk matters only when there is something to print. Bad usage keeps its 64, and the
// program's own 2 is passed on.
TEST(Launcher, WithNothingPrintedALostOutputChangesNoCode) {
    // Its line goes to standard error.
    EXPECT_EQ(Launcher({"run"}, OutputToAFullDisk()).exit_code, launcher::kUsageExitCode);
    EXPECT_EQ(Launcher({"run", "viewbmp", "missing.bmp"}, OutputToAFullDisk()).exit_code, 2);
}

TEST(Launcher, HelpGoesToStandardOutputAndBadUsageIsOneLine) {
    const RunResult help = Launcher({"help", "run"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--key-delay MS"), std::string::npos) << help.out;
    // The option is misspelt on purpose, so that it is an unknown one.
    const RunResult bad = Launcher({"demo", "--windw"});
    EXPECT_EQ(bad.exit_code, launcher::kUsageExitCode);
    // One line that names the command, the word it did not know and where to find help, all on
    // standard error; standard output stays empty.
    EXPECT_EQ(bad.err, "vgalab demo: unknown option --windw (./vgalab demo --help shows the options)\n");
    EXPECT_EQ(bad.out, "");
}

}  // namespace
}  // namespace vgalab_test
