#include "launcher/program_about.h"

#include <cctype>
#include <sstream>

#include "launcher/text.h"

namespace launcher {
namespace {

// A header comment is a line or two; a longer one still ends here.
constexpr int kMostHeaderLines = 12;

}  // namespace

std::string ProgramAbout(std::string_view source, std::string_view name) {
    std::istringstream lines{std::string(source)};
    std::string joined;
    int count = 0;
    for (std::string line; count < kMostHeaderLines && std::getline(lines, line); ++count) {
        if (!line.starts_with("//")) break;
        joined.append(" ").append(line, line.starts_with("// ") ? 3 : 2);
    }
    std::string about;
    std::istringstream words(joined);
    for (std::string word; words >> word;) about.append(about.empty() ? "" : " ").append(word);
    const std::string own = std::string(name) + ":";
    if (about.starts_with(own)) about.erase(0, about.size() > own.size() && about[own.size()] == ' ' ? own.size() + 1
                                                                                          : own.size());
    if (!about.empty()) about[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(about[0])));
    return about;
}

std::string ReadProgramAbout(const std::filesystem::path& source_dir, const ProgramLine& line) {
    return ProgramAbout(FileText(source_dir / line.folder / (line.name + ".cpp")), line.name);
}

}  // namespace launcher
