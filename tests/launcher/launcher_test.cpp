// The launcher as a user calls it: build/bin/vgalab-launcher of this build,
// and ./vgalab handing over to it, running the real programs headless.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "launcher/demo_page.h"
#include "launcher/programs_list.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

// --no-build: the tests run what this build made, whatever is edited meanwhile.
RunResult Launcher(std::vector<std::string> args, RunOptions options = {}) {
    if (!args.empty() && (args[0] == "run" || args[0] == "demo")) args.insert(args.begin() + 1, "--no-build");
    return RunProgram("vgalab-launcher", args, options);
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

struct ProgramEnd {
    std::vector<std::string> args;  // after "run"; PICTURE is a sample, SHORT a cut-off copy of it
    int exit_code;
    std::string fragment;           // of the launcher's line; empty: no line at all
};

class RunThroughTheLauncher : public testing::TestWithParam<ProgramEnd> {};

TEST_P(RunThroughTheLauncher, PassesTheCodeOnAndSaysWhatItMeans) {
    RunOptions options;
    options.working_dir = TempDir();
    const std::vector<uint8_t> picture = ReadFile(Sample("astronaut.bmp"));
    WriteFile(options.working_dir, "short.bmp", std::vector<uint8_t>(picture.begin(), picture.begin() + 2000));
    std::vector<std::string> args{"run"};
    for (const std::string& arg : GetParam().args) {
        args.push_back(arg == "PICTURE" ? Sample("astronaut.bmp") : arg == "SHORT" ? "short.bmp" : arg);
    }
    const RunResult run = Launcher(args, options);
    EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
    std::string fragment = GetParam().fragment;
    if (const size_t at = fragment.find("CWD"); at != std::string::npos) {
        fragment.replace(at, 3, fs::canonical(options.working_dir).string());
    }
    if (fragment.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(fragment), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, RunThroughTheLauncher,
    testing::Values(
        ProgramEnd{{"--keys", "Esc", "viewbmp", "PICTURE"}, 0, ""},
        ProgramEnd{{"viewbmp"}, 1, "vgalab run: viewbmp ended with exit code 1: wrong number of arguments (usage:"},
        ProgramEnd{{"viewbmp", "a.bmp", "b.bmp"}, 1, "usage: viewbmp PICTURE"},
        ProgramEnd{{"viewbmp", "missing.bmp"}, 2, "the file cannot be opened: CWD/missing.bmp"},
        ProgramEnd{{"viewbmp", "./x/../missing.bmp"}, 2, "the file cannot be opened: CWD/missing.bmp"},
        ProgramEnd{{"--adapter", "ega", "viewbmp", "PICTURE"}, 3, "cannot be set on this adapter (ega)"},
        ProgramEnd{{"--keys", "", "viewbmp", "PICTURE"}, 255, "exit code 255: Ctrl-Break, or the end of the key"},
        ProgramEnd{{"--keys", "Esc", "graybuf", "SHORT"}, 100, "exit code 100: run-time error 100, a read past"},
        ProgramEnd{{"--seed", "x", "viewbmp", "PICTURE"}, 64, "exit code 64: a bad platform setting"},
        // What the launcher refuses: only the programs of programs.txt run.
        ProgramEnd{{"../../../../usr/bin/id"}, 64, "is not a program of programs.txt (viewbmp, "},
        ProgramEnd{{"vgalab_tests"}, 64, "vgalab_tests is not a program of programs.txt"},
        ProgramEnd{{"keyecho"}, 64, "keyecho is not a program of programs.txt"},
        ProgramEnd{{"."}, 64, ". is not a program of programs.txt"},
        ProgramEnd{{"--keys"}, 64, "vgalab run: --keys needs a value"}));

TEST(Launcher, RunOptionsReachTheProgram) {
    const std::string dir = TempDir();
    const RunResult run = Launcher({"run", "--keys", "x Esc", "--shots", dir + "/shots", "--trace", dir + "/trace.txt",
                                    "--seed", "5", "viewbmp", Sample("astronaut.bmp")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/shots/000.png"));
    EXPECT_NE(Slurp(dir + "/trace.txt").find("int10 ax=0013"), std::string::npos);
}

// The folder in which `run --picture` makes its scratch folders, empty again
// after every run.
struct PictureRun {
    std::string caller = TempDir();  // the folder the launcher is called from
    std::string scratch = TempDir();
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
        const std::string shots = std::string("shots-") + name;
        const RunResult run = Launcher({"run", "--picture", Sample("rocket.bmp"), "--keys", "Esc", "--shots", shots,
                                        "--trace", "trace.txt", "viewbmp", name},
                                       where.Options());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(where.ScratchIsEmpty());
        ASSERT_TRUE(fs::exists(where.caller + "/" + shots + "/000.png"));
        EXPECT_TRUE(fs::exists(where.caller + "/trace.txt"));
        RunOptions direct;
        direct.keys = "Esc";
        direct.shots = true;
        const RunResult reference = RunProgram("viewbmp", {Sample("rocket.bmp")}, direct);
        ASSERT_EQ(reference.Shots().size(), 1u);
        EXPECT_EQ(LoadShot(where.caller + "/" + shots + "/000.png").pixels, LoadShot(reference.Shots()[0]).pixels);
    }
}

TEST(Launcher, APictureRunKeepsTheArgumentsOfTheCallersFolder) {
    const PictureRun where;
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
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(where.ScratchIsEmpty());
}

TEST(Launcher, WithoutAPictureTheProgramRunsInTheCallersFolder) {
    const PictureRun where;
    WriteFile(where.caller, "ICE2.BMP", ReadFile(Sample("rocket.bmp")));
    const RunResult run = Launcher({"run", "--keys", "Esc", "viewbmp", "ICE2.BMP"}, where.Options());
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST(Launcher, APictureThatCannotBeReadIsBadUsageAndNothingRuns) {
    const PictureRun where;
    fs::create_directory(where.caller + "/folder.bmp");
    struct Case {
        std::string picture, fragment;
    };
    for (const Case& c : {Case{"missing.bmp", "vgalab run: --picture missing.bmp: No such file or directory"},
                          Case{"folder.bmp", "vgalab run: --picture folder.bmp: a folder, not a picture"}}) {
        const RunResult run =
            Launcher({"run", "--picture", c.picture, "--shots", "shots", "viewbmp", "ICE2.BMP"}, where.Options());
        EXPECT_EQ(run.exit_code, 64);
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(where.caller + "/shots"));
        EXPECT_TRUE(where.ScratchIsEmpty());
    }
}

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
        ::setenv("VGALAB_HEADLESS", "1", 1);
        ::setenv("TMPDIR", where.scratch.c_str(), 1);
        ::execl(launcher.c_str(), launcher.c_str(), "run", "--no-build", "--picture", picture.c_str(), "--shots",
                shots.c_str(), "viewbmp", "ICE2.BMP", nullptr);
        ::_exit(127);
    }
    ::close(keys[0]);
    for (int i = 0; i < 6000 && !fs::exists(shots + "/000.png"); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(shots + "/000.png"));
    EXPECT_FALSE(where.ScratchIsEmpty());
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(where.ScratchIsEmpty());
    ::close(keys[1]);
}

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
    options.env["VGALAB_BUILD_DIR"] = fs::path(BinDir()).parent_path().string();
    // The link in place of the launcher: sh drops the launcher's path.
    options.wrapper = {"/bin/sh", "-c", "shift; exec ./vgalab-link \"$@\"", "sh"};
    const RunResult run = Launcher({"run", "viewbmp", "missing.bmp"}, options);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("cannot be opened: " + fs::canonical(dir).string() + "/missing.bmp"), std::string::npos)
        << run.err;
}

TEST(Launcher, ASignalThatEndsTheLauncherEndsTheProgramAndTheLauncherAlike) {
    const std::string shots = TempDir() + "/shots";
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
        ::setenv("VGALAB_HEADLESS", "1", 1);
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
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // The output pipe ends once the program has ended too: no program left behind.
    pollfd ended{.fd = output[0], .events = POLLIN, .revents = 0};
    std::string text;
    char buffer[256];
    while (::poll(&ended, 1, 60000) == 1) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_NE(text.find("viewbmp was ended by signal 15"), std::string::npos) << text;
    ::close(output[0]);
    ::close(keys[1]);
}

TEST(Launcher, TheDemoWritesAPageWithEveryRunOfTheList) {
    const std::string out = TempDir() + "/demo";
    const RunResult run = Launcher({"demo", "--out", out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, out + "/index.html\n");
    const std::string page = Slurp(out + "/index.html");
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_TRUE(page.ends_with("</body></html>\n"));
    launcher::ProgramsList list;
    std::string error;
    ASSERT_TRUE(launcher::ReadProgramsList(SourceDir() + "/programs.txt", &list, &error)) << error;
    EXPECT_EQ(Count(page, "<section id="), list.lines.size());
    for (size_t i = 0; i < list.lines.size(); ++i) {
        const std::string folder = launcher::DemoFolderName(static_cast<int>(i), list.lines[i].name);
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::exists(out + "/" + folder + ".txt"));
        // Each run in the index and in a section of its own, with its recording.
        EXPECT_EQ(Count(page, "<a class=\"card\" href=\"#" + folder + "\">"), 1u);
        EXPECT_EQ(Count(page, "<section id=\"" + folder + "\">"), 1u);
        EXPECT_EQ(Slurp(out + "/" + folder + ".webp").substr(8, 4), "WEBP");
        const std::string first_key = list.lines[i].keys.substr(0, list.lines[i].keys.find_first_of(" *"));
        EXPECT_NE(page.find("<kbd>" + launcher::HtmlEscape(first_key) + "</kbd>"),
                  std::string::npos);
    }
    EXPECT_NE(page.find("<section id=\"00-viewbmp\"><h2>viewbmp astronaut.bmp</h2>\n"), std::string::npos);
    EXPECT_NE(page.find("<figure><img src=\"00-viewbmp.webp\" alt=\"viewbmp: recording\" loading=\"lazy\">"),
              std::string::npos);
    // The last picture: as a player's picture until it plays when the browser build is there.
    if (fs::exists(out + "/web/vgalab-wasm.js")) {
        EXPECT_NE(page.find("<img class=\"poster\" src=\"00-viewbmp/000.png\" alt=\"viewbmp: last picture, before any key\""),
                  std::string::npos);
        EXPECT_EQ(Count(page, "<div class=\"player\""), list.lines.size());
    } else {
        EXPECT_NE(page.find("<figure><img src=\"00-viewbmp/000.png\" alt=\"viewbmp: last picture\" loading=\"lazy\">"
                            "<figcaption>last picture, before any key</figcaption></figure>\n"),
                  std::string::npos);
    }
    EXPECT_NE(page.find("<p><code>./vgalab run --record " + out + "/00-viewbmp.webp --shots " + out +
                        "/00-viewbmp --seed 1 --keys Esc viewbmp samples/astronaut.bmp</code>: exit code 0</p>\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(out + "/00-viewbmp/000.png"));
    // A second demo replaces the page of the first.
    EXPECT_EQ(Launcher({"demo", "--out", out}).exit_code, 0);
}

TEST(Launcher, TheDemoReplacesNoFolderButItsOwn) {
    const std::string out = TempDir();
    std::ofstream{out + "/notes.txt"} << "mine";
    const RunResult run = Launcher({"demo", "--out", out});
    EXPECT_EQ(run.exit_code, 64);
    EXPECT_NE(run.err.find("is not a demo folder (no index.html): not replacing it"), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(out + "/notes.txt"), "mine");
}

TEST(Launcher, HelpGoesToStandardOutputAndBadUsageIsOneLine) {
    const RunResult help = Launcher({"help", "run"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--key-delay MS"), std::string::npos) << help.out;
    const RunResult bad = Launcher({"demo", "--windw"});
    EXPECT_EQ(bad.exit_code, 64);
    EXPECT_EQ(bad.err, "vgalab demo: unknown option --windw (./vgalab demo --help shows the options)\n");
    EXPECT_EQ(bad.out, "");
}

}  // namespace
}  // namespace vgalab_test
