#include "launcher/programs_list.h"

#include <fstream>
#include <sstream>

namespace launcher {
namespace {

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The build makes an executable only of names like these (CMakeLists.txt reads
// the list with the same pattern), and `run` executes build/bin/NAME: nothing
// else may pass for a name.
bool IsProgramName(std::string_view name) {
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
}

}  // namespace

std::vector<std::string> ProgramsList::Names() const {
    std::vector<std::string> names;
    for (const ProgramLine& line : lines) {
        if (Find(line.name) == &line) names.push_back(line.name);
    }
    return names;
}

const ProgramLine* ProgramsList::Find(const std::string& name) const {
    for (const ProgramLine& line : lines) {
        if (line.name == name) return &line;
    }
    return nullptr;
}

bool ParseProgramsList(std::string_view text, ProgramsList* list, std::string* error) {
    list->lines.clear();
    int line_number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        std::string_view rest = Trim(raw);
        if (rest.empty() || rest.front() == '#') continue;
        std::string fields[5];
        for (int i = 0; i < 5; ++i) {
            const size_t bar = i < 4 ? rest.find('|') : std::string_view::npos;
            if (i < 4 && bar == std::string_view::npos) {
                *error = "programs.txt line " + std::to_string(line_number) +
                         ": not of the form name | folder | sample | keys | caption";
                return false;
            }
            fields[i] = std::string(Trim(rest.substr(0, bar)));
            if (bar != std::string_view::npos) rest = rest.substr(bar + 1);
        }
        if (!IsProgramName(fields[0])) {
            *error = "programs.txt line " + std::to_string(line_number) + ": '" + fields[0] +
                     "' is not a program name (lower-case letters and digits)";
            return false;
        }
        list->lines.push_back({.name = fields[0], .folder = fields[1], .sample = fields[2], .keys = fields[3],
                               .caption = fields[4], .line_number = line_number});
    }
    return true;
}

bool ReadProgramsList(const std::string& path, ProgramsList* list, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseProgramsList(text.str(), list, error);
}

std::string ProgramUsage(const ProgramLine& line) {
    return line.sample == "-" ? line.name : line.name + " PICTURE";
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

}  // namespace launcher
