/*
 * Turns the comment at the top of a program's source into a sentence and a set of keys, and puts
 * those keys into two forms for display. ProgramAbout and ReadKeysLine both start from HeaderLines
 * and share no state: the first stops at the keys line, the second looks only for it. CapKeys and
 * KeysText work on the ProgramKeys so read, and the last two functions supply the text from disk.
 */
#include "launcher/program_about.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "launcher/text.h"

namespace launcher {
namespace {

// A header comment is a line or two; a longer one still ends here.
constexpr int kMostHeaderLines = 12;

// The word of a keys line that stands for the keys not named.
constexpr std::string_view kAnyKey = "any";

// The header comment's lines, the keys line among them when it has one.
std::vector<std::string> HeaderLines(std::string_view source) {
    std::istringstream lines{std::string(source)};
    std::vector<std::string> header;
    // The size is tested before getline, so nothing past the limit is read. The first line without
    // // ends the header, a blank one too.
    for (std::string line; header.size() < kMostHeaderLines && std::getline(lines, line);) {
        if (!line.starts_with("//")) break;
        if (line.ends_with('\r')) line.pop_back();
        header.push_back(line);
    }
    return header;
}

}  // namespace

std::string ProgramAbout(std::string_view source, std::string_view name) {
    std::string joined;
    for (const std::string& line : HeaderLines(source)) {
        if (line.starts_with(kKeysLineStart)) break;
        // A bare "//" adds just the blank, which the word loop below swallows.
        joined.append(" ").append(line, line.starts_with("// ") ? 3 : 2);
    }
    std::string about;
    std::istringstream words(joined);
    for (std::string word; words >> word;) about.append(about.empty() ? "" : " ").append(word);
    const std::string own = std::string(name) + ":";
    // Words are one blank apart by now, so at most one follows the colon: "snow: flakes" with the
    // name snow loses six characters. "snow:" alone leaves nothing, hence the empty test next.
    if (about.starts_with(own)) about.erase(0, about.size() > own.size() && about[own.size()] == ' ' ? own.size() + 1
                                                                                          : own.size());
    // toupper is undefined for negative values other than EOF, and char may be signed; the cast
    // keeps bytes above 127 in range.
    if (!about.empty()) about[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(about[0])));
    return about;
}

ProgramKeys ReadKeysLine(std::string_view source) {
    ProgramKeys keys;
    for (const std::string& line : HeaderLines(source)) {
        if (!line.starts_with(kKeysLineStart)) continue;
        std::istringstream words(line.substr(kKeysLineStart.size()));
        for (std::string word; words >> word;) {
            if (word == kAnyKey) {
                keys.any = true;
            } else if (std::find(keys.named.begin(), keys.named.end(), word) == keys.named.end()) {
                keys.named.push_back(word);
            }
        }
        break;
    }
    return keys;
}

std::vector<std::string> CapKeys(const ProgramKeys& keys) {
    std::vector<std::string> caps;
    // Esc is held back wherever the line names it, so that it can go last: "1 Esc 2 any" gives 1,
    // 2, Space, Esc.
    bool esc = keys.any;
    for (const std::string& key : keys.named) {
        if (key == "Esc") {
            esc = true;
        } else {
            caps.push_back(key);
        }
    }
    if (keys.any && std::find(caps.begin(), caps.end(), "Space") == caps.end()) caps.push_back("Space");
    if (esc) caps.push_back("Esc");
    return caps;
}

std::string KeysText(const ProgramKeys& keys) {
    std::string text = JoinWords(keys.named);
    if (keys.any) text.append(text.empty() ? "any key" : ", any other key");
    return text;
}

std::string ReadProgramAbout(const std::filesystem::path& source_dir, const ProgramLine& line) {
    return ProgramAbout(FileText(source_dir / line.folder / (line.name + ".cpp")), line.name);
}

ProgramKeys ReadProgramKeys(const std::filesystem::path& source_dir, const ProgramLine& line) {
    return ReadKeysLine(FileText(source_dir / line.folder / (line.name + ".cpp")));
}

}  // namespace launcher
