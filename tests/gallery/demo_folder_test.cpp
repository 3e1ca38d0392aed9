// The demo page's folder: replaced whole, and only when all in it is what a
// demo wrote; the new page made beside it and swapped in.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gallery/demo_folder.h"
#include "launcher/exit_codes.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// What a folder holds: each file with its bytes, each folder as "/", each link as "-> TARGET".
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    // The iterator does not follow links to folders by default, so a link to "/" is listed as one
    // entry and the walk stays inside DIR.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(dir).generic_string();
        // Asked before is_directory(), which follows links: in the other order a link to a folder
        // would be recorded as "/" and a changed target would go unnoticed.
        if (it->is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            tree[name] = "/";
        } else {
            // An empty file gives "": streaming an empty buffer sets the failbit of the
            // stringstream, but str() still returns the empty text.
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            tree[name] = bytes.str();
        }
    }
    return tree;
}

// Makes the missing folders above FILE and replaces what the file held. The stream is a temporary,
// closed at the end of the statement, so the bytes are on disk for whatever reads them next.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The page of a demo from before the list of files: its page and its runs' files.
void WriteOldDemo(const fs::path& dir) {
    Write(dir / "index.html", "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                              "<title>vgalab demo</title>\n</head><body></body></html>\n");
    Write(dir / "00-viewbmp.txt", "");
    Write(dir / "00-viewbmp.webp", "RIFF");
    Write(dir / "00-viewbmp" / "000.png", "png");
    Write(dir / "00-viewbmp" / "final.png", "png");
    // From here on, leftovers of a demo cut short: half-written shots, recordings and outputs, and
    // a check copy of the page. Their names carry a suffix or a process number.
    Write(dir / "12-dither2x" / "001.png.tmp4242", "half");
    Write(dir / "43-bankpix.webp.part", "half");
    Write(dir / "07-median.txt.part4242", "half");
    Write(dir / ".page-check-4242.html", "a check cut short");
}

// A page made through DemoFolder: what the next demo replaces.
void WriteListedDemo(const fs::path& dir) {
    // Goes through Begin() and Commit() rather than writing the list by hand, so the folder has
    // just the list the code under test makes. A failed ASSERT here leaves this helper alone; the
    // calling test goes on.
    DemoFolder folder;
    std::string error;
    ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
    Write(folder.Staging() / "index.html", "old page");
    Write(folder.Staging() / "00-viewbmp" / "000.png", "old shot");
    // No run's file has this name, so it can be known for the demo's by the list alone. A later
    // test looks for it to see that the old page went.
    Write(folder.Staging() / "page.js", "a file of any name the demo writes");
    ASSERT_EQ(folder.Commit(&error), 0) << error;
}

// The folders and files beside DIR, by name.
std::vector<std::string> Beside(const fs::path& dir) {
    // DIR's own name is in the result, so a test that expects {"page"} says that no staging folder
    // or set-aside old page remains. Sorted, because a directory iterator gives no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.parent_path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One thing at the page's path that Begin() must refuse. The test makes DIR as an empty folder
// before it calls make, so a case for a file or a link has to remove it first.
struct InTheWay {
    std::string name;
    // A plain function pointer: lambdas without captures convert to it, and helpers such as
    // WriteOldDemo can be named in the table directly.
    void (*make)(const fs::path& dir);
    std::string fragment;  // of the message
};

// GoogleTest finds this by the type's namespace and prints the case's name on a failure; without
// it the struct would be shown as raw bytes.
void PrintTo(const InTheWay& c, std::ostream* os) { *os << c.name; }

const InTheWay kInTheWay[] = {
    {"AWebsite",
     [](const fs::path& dir) {
         Write(dir / "index.html", "<p>mine</p>");
         Write(dir / "notes.txt", "notes");
         fs::create_directories(dir / "sub");
     },
     "holds index.html, which no demo wrote: not replacing it"},
    {"AFolderOfNotes", [](const fs::path& dir) { Write(dir / "notes.txt", "mine"); }, "holds notes.txt, which no demo"},
    {"AnOldDemoWithANote",
     [](const fs::path& dir) {
         // Several entries here are unknown, since an old demo has no list. The fragment therefore
         // names no file, and the test does not depend on which one is reported.
         WriteOldDemo(dir);
         Write(dir / "notes.txt", "mine");
     },
     "which no demo wrote"},
    {"AnOldDemoWithAFileInARunsFolder",
     [](const fs::path& dir) {
         WriteOldDemo(dir);
         Write(dir / "00-viewbmp" / "mine.txt", "mine");
     },
     "which no demo wrote"},
    {"TheRunsOfAnOldDemoWithoutItsPage",
     [](const fs::path& dir) {
         WriteOldDemo(dir);
         fs::remove(dir / "index.html");
     },
     "which no demo wrote"},
    {"AListedDemoWithAFolderAdded",
     [](const fs::path& dir) {
         WriteListedDemo(dir);
         // An empty folder counts too, though no file would be lost with it. The message marks it
         // as a folder by the slash: "drafts/".
         fs::create_directories(dir / "drafts");
     },
     "holds drafts/, which no demo wrote"},
    {"AListedDemoWithALinkAdded",
     [](const fs::path& dir) {
         WriteListedDemo(dir);
         // The link is named as "root", without the slash a folder gets, although its target is a
         // folder: it is judged as a link and not followed.
         fs::create_symlink("/", dir / "root");
     },
     "holds root, which no demo wrote"},
    // Without the list nothing is known for the demo's, whatever its names.
    {"AnOldDemoWithoutTheList", WriteOldDemo, "which no demo wrote"},
    {"APageWithTheOldTitleAndARunsNameForANote",
     [](const fs::path& dir) {
         Write(dir / "index.html", "<!doctype html><title>vgalab demo</title>");
         Write(dir / "12-todo.txt", "mine");
     },
     "holds 12-todo.txt, which no demo wrote"},
    {"AListedDemoWithANoteNamedAsACheckCopy",
     [](const fs::path& dir) {
         WriteListedDemo(dir);
         // The name alone does not make it a demo's. The same name is accepted in
         // AListedDemoWithACheckCutShort, where the text starts with that of the page, "old page";
         // here it is "mine".
         Write(dir / ".page-check-4242.html", "mine");
     },
     "holds .page-check-4242.html, which no demo wrote"},
    {"AListOfAnotherKind",
     [](const fs::path& dir) {
         // The name of the list with another text: it lacks the first line, "vgalab demo: ...",
         // that a committed list starts with, so the files it names are not taken for a demo's.
         Write(dir / kDemoFilesList, "mine.txt\n");
         Write(dir / "mine.txt", "mine");
     },
     "which no demo wrote"},
    {"AFile",
     [](const fs::path& dir) {
         fs::remove(dir);
         Write(dir, "a file");
     },
     "is not a folder: not replacing it"},
    {"ALinkToNothing",
     [](const fs::path& dir) {
         fs::remove(dir);
         fs::create_symlink(dir.parent_path() / "nothing", dir);
     },
     "is a link to nothing: not replacing it"},
};

class DemoFolderInTheWay : public testing::TestWithParam<InTheWay> {};

TEST_P(DemoFolderInTheWay, IsRefusedWith64AndLeftAsItWas) {
    const fs::path dir = fs::path(vgalab_test::TempDir()) / "page";
    fs::create_directories(dir);
    GetParam().make(dir);
    // Two cases leave no folder at DIR: a file, and a link to nothing, for which is_directory() is
    // false as it follows the link. The parent is recorded then, which holds the file's bytes or
    // the link's target.
    const std::map<std::string, std::string> before = fs::is_directory(dir) ? Snapshot(dir) : Snapshot(dir.parent_path());
    const std::vector<std::string> beside = Beside(dir);
    DemoFolder folder;
    std::string error;
    EXPECT_EQ(folder.Begin(dir, &error), kUsageExitCode);
    EXPECT_NE(error.find(GetParam().fragment), std::string::npos) << error;
    // The message is a single line, so it can be printed as one error.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(folder.Staging().empty());
    // The choice is made anew, so a file or link that had been turned into a folder would show as
    // a different map.
    EXPECT_EQ(fs::is_directory(dir) ? Snapshot(dir) : Snapshot(dir.parent_path()), before);
    EXPECT_EQ(Beside(dir), beside);
}

INSTANTIATE_TEST_SUITE_P(Launcher, DemoFolderInTheWay, testing::ValuesIn(kInTheWay),
                         [](const testing::TestParamInfo<InTheWay>& tested) { return tested.param.name; });

// One state of the page's path that a demo may replace. As in the refused cases, make starts from
// an empty folder at DIR, which is why AnEmptyFolder does nothing.
struct Replaceable {
    std::string name;
    void (*make)(const fs::path& dir);
};

void PrintTo(const Replaceable& c, std::ostream* os) { *os << c.name; }

const Replaceable kReplaceable[] = {
    {"NothingThere", [](const fs::path& dir) { fs::remove(dir); }},
    {"NothingThereNorAbove", [](const fs::path& dir) { fs::remove_all(dir.parent_path()); }},
    {"AnEmptyFolder", [](const fs::path&) {}},
    {"AListedDemo", WriteListedDemo},
    {"AListedDemoWithACheckCutShort",
     [](const fs::path& dir) {
         WriteListedDemo(dir);
         Write(dir / ".page-check-4242.html", "old page<script>");
     }},
};

class DemoFolderReplaceable : public testing::TestWithParam<Replaceable> {};

TEST_P(DemoFolderReplaceable, GetsTheNewPageWholeAndNothingOfTheOld) {
    // One level more than in the refused cases, so NothingThereNorAbove can remove "above" with
    // the page and leave the temporary folder itself in place. Begin() then has to make the
    // missing level.
    const fs::path dir = fs::path(vgalab_test::TempDir()) / "above" / "page";
    fs::create_directories(dir);
    GetParam().make(dir);
    DemoFolder folder;
    std::string error;
    ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
    EXPECT_EQ(folder.Out(), dir);
    // Beside the page and not in a temporary folder elsewhere: a rename cannot cross file systems,
    // and a sibling folder is normally on the same one.
    EXPECT_EQ(folder.Staging().parent_path(), dir.parent_path());
    Write(folder.Staging() / "index.html", "new page");
    Write(folder.Staging() / "00-median" / "000.png", "new shot");
    ASSERT_EQ(folder.Commit(&error), 0) << error;
    // The whole tree, so a leftover such as the old page.js would fail it. The list has its first
    // line, then the paths in order, a folder with a slash before what it holds; the list does not
    // name itself.
    const std::map<std::string, std::string> expected = {
        {"index.html", "new page"},
        {"00-median", "/"},
        {"00-median/000.png", "new shot"},
        {kDemoFilesList, std::string("vgalab demo: the files it wrote, replaced whole by the next demo\n") +
                             "00-median/\n00-median/000.png\nindex.html\n"}};
    EXPECT_EQ(Snapshot(dir), expected);
    EXPECT_EQ(Beside(dir), std::vector<std::string>{"page"});
    // What it wrote, the next demo replaces in turn.
    EXPECT_EQ(WhyNotReplaceable(dir), "");
}

INSTANTIATE_TEST_SUITE_P(Launcher, DemoFolderReplaceable, testing::ValuesIn(kReplaceable),
                         [](const testing::TestParamInfo<Replaceable>& tested) { return tested.param.name; });

TEST(LauncherDemoFolder, ALinkToAPageFolderStaysALinkAndItsFolderGetsThePage) {
    const fs::path root = vgalab_test::TempDir();
    WriteListedDemo(root / "real");
    fs::create_symlink(root / "real", root / "link");
    DemoFolder folder;
    std::string error;
    ASSERT_EQ(folder.Begin(root / "link", &error), 0) << error;
    // Out() is the folder behind the link, not the path given to Begin(). Swapping at the link's
    // own path would put a folder in the link's place.
    EXPECT_EQ(folder.Out(), root / "real");
    Write(folder.Staging() / "index.html", "new page");
    ASSERT_EQ(folder.Commit(&error), 0) << error;
    EXPECT_TRUE(fs::is_symlink(root / "link"));
    EXPECT_EQ(Snapshot(root / "link").at("index.html"), "new page");
    // The old page's file is gone from the real folder, so the folder was replaced and not merely
    // written into.
    EXPECT_FALSE(fs::exists(root / "real" / "page.js"));
}

TEST(LauncherDemoFolder, AnAbandonedPageLeavesTheOldOneAsItWas) {
    const fs::path dir = fs::path(vgalab_test::TempDir()) / "page";
    WriteListedDemo(dir);
    const std::map<std::string, std::string> before = Snapshot(dir);
    {
        DemoFolder folder;
        std::string error;
        ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
        Write(folder.Staging() / "index.html", "half a page");
        folder.Abandon();
        EXPECT_TRUE(folder.Staging().empty());
    }
    {
        DemoFolder folder;  // and by its end, as an early return ends it
        std::string error;
        ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
        Write(folder.Staging() / "index.html", "half a page");
    }
    // Compared after both blocks, when the second DemoFolder has been destroyed: its destructor
    // has to remove the staging folder just as Abandon() does.
    EXPECT_EQ(Snapshot(dir), before);
    EXPECT_EQ(Beside(dir), std::vector<std::string>{"page"});
}

TEST(LauncherDemoFolder, AFileThatCameMeanwhileKeepsTheOldPageAndTheNewBeside) {
    const fs::path dir = fs::path(vgalab_test::TempDir()) / "page";
    WriteListedDemo(dir);
    DemoFolder folder;
    std::string error;
    ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
    Write(folder.Staging() / "index.html", "new page");
    // Copied now, because Staging() can become empty later, as it does after Abandon() in the test
    // above, and the path is still needed to look at the kept page.
    const fs::path staging = folder.Staging();
    // Begin() has already accepted the folder by now, so Commit() must look at it again before it
    // replaces anything.
    Write(dir / "notes.txt", "written while the demo ran");
    EXPECT_EQ(folder.Commit(&error), kUsageExitCode);
    EXPECT_NE(error.find("holds notes.txt, which no demo wrote"), std::string::npos) << error;
    EXPECT_NE(error.find("the new page is in " + staging.string()), std::string::npos) << error;
    EXPECT_EQ(Snapshot(dir).at("notes.txt"), "written while the demo ran");
    EXPECT_EQ(Snapshot(dir).at("index.html"), "old page");
    // After a refused Commit() the staging folder belongs to the user: neither this call nor the
    // destructor may remove it.
    folder.Abandon();
    EXPECT_EQ(Snapshot(staging).at("index.html"), "new page");  // the user's to keep or remove
}

// The staging folder that a demo in a process of its own left, ended
// without a word after STEP: that process is gone.
fs::path LeftByAnEndedDemo(const fs::path& dir, void (*step)(DemoFolder& folder)) {
    // The child has its own memory, so it hands the staging path back through this file. It is
    // removed again before the function returns.
    const fs::path names = dir.parent_path() / "staging-name";
    const pid_t pid = ::fork();
    if (pid == 0) {
        DemoFolder folder;
        std::string error;
        // An exit code and not an ASSERT: a failure recorded in the child would never reach the
        // parent's test results.
        if (folder.Begin(dir, &error) != 0) ::_exit(1);
        Write(folder.Staging() / "index.html", "half a page");
        // The temporary stream is closed, and so flushed, at the end of the statement. That
        // matters since _exit() flushes no stream; it runs no destructors either, which is why the
        // staging folder stays behind.
        std::ofstream(names) << folder.Staging().string();
        step(folder);
        ::_exit(0);
    }
    // waitpid() also reaps the child. Until then its process id would still exist as a zombie, and
    // the demo could pass for a running one.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const fs::path staging = vgalab_test::ReadText(names.string());
    fs::remove(names);
    return staging;
}

TEST(LauncherDemoFolder, AStagingFolderOfADemoNoLongerRunningIsRemoved) {
    const fs::path dir = fs::path(vgalab_test::TempDir()) / "page";
    fs::create_directories(dir);
    // Another page's, and one whose commit found a file in the way: kept for the user.
    const fs::path other = LeftByAnEndedDemo(dir.parent_path() / "other", [](DemoFolder&) {});
    // The step runs in the child after Begin(), so the note arrives too late for the first look
    // and Commit() refuses. Any other result ends the child with 1, which the parent reports.
    const fs::path kept = LeftByAnEndedDemo(dir, [](DemoFolder& folder) {
        Write(folder.Out() / "notes.txt", "written while the demo ran");
        std::string error;
        if (folder.Commit(&error) != kUsageExitCode) ::_exit(1);
    });
    // Otherwise the note would make the next two Begin() calls on this folder fail before they
    // came to any staging folder.
    fs::remove(dir / "notes.txt");
    const fs::path stale = LeftByAnEndedDemo(dir, [](DemoFolder&) {});
    // Both must exist before Begin(); without this the check below that the stale one is gone
    // would pass even if it had never been made.
    ASSERT_TRUE(fs::exists(stale));
    ASSERT_TRUE(fs::exists(kept));
    DemoFolder folder;
    std::string error;
    ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(Snapshot(kept).at("index.html"), "half a page");
}

TEST(LauncherDemoFolder, AFolderNamedAsAStagingFolderButNotMarkedIsLeftAlone) {
    const fs::path dir = fs::path(vgalab_test::TempDir()) / "page";
    fs::create_directories(dir);
    // No process has an id this high (the kernel's limit is below 2^22).
    std::vector<fs::path> lookalikes = {dir.parent_path() / ".page.demo-999999-notes",
                                        dir.parent_path() / ".page.demo-999999999-AbCdEf"};
    for (const fs::path& lookalike : lookalikes) Write(lookalike / "mine.txt", "mine");
    // The mark of a demo, copied into a folder whose name has another process's id.
    const fs::path stale = LeftByAnEndedDemo(dir, [](DemoFolder&) {});
    // The mark is genuine but was made under another process id than the one in this name, so the
    // two disagree and the folder must stay. A check of the mark alone would delete it.
    const fs::path copied = dir.parent_path() / ".page.demo-999999998-AbCdEf";
    fs::copy(stale, copied);
    lookalikes.push_back(copied);
    DemoFolder folder;
    std::string error;
    ASSERT_EQ(folder.Begin(dir, &error), 0) << error;
    for (const fs::path& lookalike : lookalikes) EXPECT_TRUE(fs::exists(lookalike)) << lookalike;
    EXPECT_EQ(Snapshot(lookalikes[0]).at("mine.txt"), "mine");
}

TEST(LauncherDemoFolder, ThePageKeepsTheFoldersPermissions) {
    const fs::path root = vgalab_test::TempDir();
    fs::create_directories(root / "page");
    ::chmod((root / "page").c_str(), 0751);
    // With a mask of 022 a new folder gets 0777 less 022, which is 0755, wherever the test runs.
    // The mode 0751 set above differs from that, so a page that merely got the default would be
    // noticed.
    const mode_t mask = ::umask(022);
    for (const char* name : {"page", "new"}) {
        SCOPED_TRACE(name);
        DemoFolder folder;
        std::string error;
        ASSERT_EQ(folder.Begin(root / name, &error), 0) << error;
        ASSERT_EQ(folder.Commit(&error), 0) << error;
        struct stat st {};
        ASSERT_EQ(::stat((root / name).c_str(), &st), 0);
        // 07777 drops the file type bits of st_mode and keeps the permissions with the set-id and
        // sticky bits. "page" was there and keeps 0751; "new" was not and gets 0755.
        EXPECT_EQ(st.st_mode & 07777, std::string(name) == "page" ? 0751u : 0755u);
    }
    ::umask(mask);
}

}  // namespace
}  // namespace launcher
