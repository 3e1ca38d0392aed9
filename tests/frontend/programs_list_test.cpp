// The programs list that the build, the demo and these tests read agrees with
// the program sources and the executables built from them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/programs_list.h"
#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

using launcher::ProgramLine;

// The list as the launcher reads it for runs and the demo.
std::vector<ProgramLine> ReadProgramsList() {
    launcher::ProgramsList list;
    std::string error;
    // EXPECT is used because gtest's ASSERT macros return without a value and can't be used in a
    // function that returns one. After a failure the caller still gets the lines read so far,
    // possibly none.
    EXPECT_TRUE(launcher::ReadProgramsList(SourceDir() + "/programs.txt", &list, &error)) << error;
    for (const ProgramLine& e : list.lines) {
        // A bar inside the caption, the last field, points to a line with a field too many.
        EXPECT_EQ(e.caption.find('|'), std::string::npos)
            << "programs.txt line " << e.line_number << ": name | folder | run | keys | caption";
    }
    return list.lines;
}

// The program sources: files of the program folders that define the main block.
std::map<std::string, std::string> ProgramSources() {
    std::map<std::string, std::string> sources;  // name -> folder
    for (const char* folder : {"palette", "filters", "viewers", "lines", "demos"}) {
        const fs::path dir = fs::path(SourceDir()) / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& file : fs::directory_iterator(dir)) {
            if (file.path().extension() != ".cpp") continue;
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            // A plain text search decides what is a program, so the main block must be spelled
            // exactly like this, spacing included. A file that spells it otherwise counts as a
            // unit's file in the tests below.
            if (text.str().find("void pc::ProgramMain()") != std::string::npos) {
                sources[file.path().stem().string()] = folder;
            }
        }
    }
    return sources;
}

TEST(ProgramsList, EveryProgramHasAnEntryAndEveryEntryAProgram) {
    const std::vector<ProgramLine> entries = ReadProgramsList();
    // With an empty list the loop would check nothing and pass.
    ASSERT_FALSE(entries.empty());
    std::set<std::string> listed;
    for (const ProgramLine& e : entries) {
        SCOPED_TRACE("programs.txt line " + std::to_string(e.line_number) + ": " + e.name);
        // Digits are allowed but no capitals or underscores: fade2 passes, fade_2 does not. The
        // empty name is tested apart because find_first_not_of finds nothing wrong in it.
        EXPECT_TRUE(!e.name.empty() && e.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos)
            << "a program name is lower case";
        EXPECT_TRUE(fs::exists(SourceDir() + "/" + e.folder + "/" + e.name + ".cpp"))
            << "no source " << e.folder << "/" << e.name << ".cpp";
        const std::string exe = BinDir() + "/" + e.name;
        EXPECT_EQ(::access(exe.c_str(), X_OK), 0) << "no executable " << exe;
        if (!e.call.picture.empty()) {
            EXPECT_TRUE(fs::exists(SourceDir() + "/" + e.call.picture)) << "no picture " << e.call.picture;
        }
        // Arguments are taken as sample files relative to the source folder, so an entry whose
        // argument is anything else fails here.
        for (const std::string& arg : e.call.args) {
            EXPECT_TRUE(fs::exists(SourceDir() + "/" + arg)) << "no sample " << arg;
        }
        EXPECT_FALSE(e.caption.empty()) << "every demo run says what it shows";
        listed.insert(e.name);
    }
    // The other direction: each source found on disk must have been listed. A name may have
    // several lines, which the set folds into one.
    for (const auto& [name, folder] : ProgramSources()) {
        EXPECT_TRUE(listed.count(name)) << folder << "/" << name << ".cpp defines a program but programs.txt has no line for it";
    }
}

// A folder's units and programs told apart: a program's file stands alone, a
// unit's file has its header of the same name beside it or is named in the
// folder's vgalab_unit lines (a further part of a unit).
TEST(ProgramsList, AProgramsFileStandsAloneAndAUnitsHasItsHeader) {
    const std::map<std::string, std::string> programs = ProgramSources();
    for (const auto& [name, folder] : programs) {
        EXPECT_FALSE(fs::exists(SourceDir() + "/" + folder + "/" + name + ".h"))
            << folder << "/" << name << ".h beside a program reads as a unit's";
    }
    // The same five folders as in ProgramSources; a new program folder has to be added to both
    // lists.
    for (const char* folder : {"palette", "filters", "viewers", "lines", "demos"}) {
        const fs::path dir = fs::path(SourceDir()) / folder;
        const std::string cmake = ReadText((dir / "CMakeLists.txt").string());
        std::string unit_lines;
        // Collects the text of each vgalab_unit call up to its closing bracket. The space added at
        // the end, and the newlines turned into spaces below, put a blank after each file name,
        // the last one included. From "vgalab_unit(a b.cpp c.cpp)" the search for " c.cpp " then
        // succeeds, while a file named bc.cpp can't pass for c.cpp.
        for (size_t at = cmake.find("vgalab_unit("); at != std::string::npos; at = cmake.find("vgalab_unit(", at + 1)) {
            unit_lines += cmake.substr(at, cmake.find(')', at) - at) + " ";
        }
        std::replace(unit_lines.begin(), unit_lines.end(), '\n', ' ');
        for (const auto& file : fs::directory_iterator(dir)) {
            const std::string stem = file.path().stem().string();
            // Headers, the CMake file and the programs themselves are passed over, which leaves
            // the units' sources.
            if (file.path().extension() != ".cpp" || programs.count(stem)) continue;
            const bool paired = fs::exists(dir / (stem + ".h"));
            const bool named = unit_lines.find(" " + stem + ".cpp ") != std::string::npos;
            EXPECT_TRUE(paired || named) << folder << "/" << stem << ".cpp is no program, and no unit's file";
        }
    }
}

TEST(ProgramsList, AProgramKeepsOneFolder) {
    std::map<std::string, std::string> folders;
    for (const ProgramLine& e : ReadProgramsList()) {
        // emplace leaves an existing entry alone and returns it with fresh false. A name listed
        // twice under palette passes; one listed under palette and then demos fails at the second
        // line, and the message gives both folders.
        auto [it, fresh] = folders.emplace(e.name, e.folder);
        EXPECT_TRUE(fresh || it->second == e.folder) << e.name << " is listed in " << it->second << " and " << e.folder;
    }
}

}  // namespace
}  // namespace vgalab_test
