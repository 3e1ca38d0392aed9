#include "launcher/text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace launcher {
namespace {

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string joined;
    for (const std::string& word : words) joined.append(joined.empty() ? "" : separator).append(word);
    return joined;
}

}  // namespace

bool ReadFileText(const std::filesystem::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream whole;
    whole << in.rdbuf();
    *text = whole.str();
    return true;
}

std::string FileText(const std::filesystem::path& path) {
    std::string text;
    ReadFileText(path, &text);
    return text;
}

std::string ShellWord(const std::string& text) {
    constexpr const char* kSafe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,/:@%";
    if (!text.empty() && text.find_first_not_of(kSafe) == std::string::npos) return text;
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string JoinNames(const std::vector<std::string>& names) { return Joined(names, ", "); }

std::string JoinWords(const std::vector<std::string>& words) { return Joined(words, " "); }

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace launcher
