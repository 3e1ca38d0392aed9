// The programs list that the build, the demo and these tests read agrees with
// the program sources and the executables built from them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {
namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string name, folder, sample, keys, caption;
    int line = 0;
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<Entry> ReadProgramsList() {
    std::vector<Entry> entries;
    std::ifstream in(SourceDir() + "/programs.txt");
    EXPECT_TRUE(in) << "programs.txt is missing";
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(t);
        for (std::string f; std::getline(ss, f, '|');) fields.push_back(Trim(f));
        EXPECT_EQ(fields.size(), 5u) << "programs.txt line " << number << ": name | folder | sample | keys | caption";
        fields.resize(5);
        entries.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], number});
    }
    return entries;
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
            if (text.str().find("void pc::ProgramMain()") != std::string::npos) {
                sources[file.path().stem().string()] = folder;
            }
        }
    }
    return sources;
}

TEST(ProgramsList, EveryProgramHasAnEntryAndEveryEntryAProgram) {
    const std::vector<Entry> entries = ReadProgramsList();
    ASSERT_FALSE(entries.empty());
    std::set<std::string> listed;
    for (const Entry& e : entries) {
        SCOPED_TRACE("programs.txt line " + std::to_string(e.line) + ": " + e.name);
        EXPECT_TRUE(!e.name.empty() && e.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos)
            << "a program name is lower case";
        EXPECT_TRUE(fs::exists(SourceDir() + "/" + e.folder + "/" + e.name + ".cpp"))
            << "no source " << e.folder << "/" << e.name << ".cpp";
        const std::string exe = BinDir() + "/" + e.name;
        EXPECT_EQ(::access(exe.c_str(), X_OK), 0) << "no executable " << exe;
        if (e.sample != "-") {
            EXPECT_TRUE(fs::exists(SourceDir() + "/" + e.sample)) << "no sample " << e.sample;
        }
        EXPECT_FALSE(e.caption.empty()) << "every demo run says what it shows";
        listed.insert(e.name);
    }
    for (const auto& [name, folder] : ProgramSources()) {
        EXPECT_TRUE(listed.count(name)) << folder << "/" << name << ".cpp defines a program but programs.txt has no line for it";
    }
}

TEST(ProgramsList, AProgramKeepsOneFolder) {
    std::map<std::string, std::string> folders;
    for (const Entry& e : ReadProgramsList()) {
        auto [it, fresh] = folders.emplace(e.name, e.folder);
        EXPECT_TRUE(fresh || it->second == e.folder) << e.name << " is listed in " << it->second << " and " << e.folder;
    }
}

}  // namespace
}  // namespace vgalab_test
