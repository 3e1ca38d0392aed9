// The launcher's small text helpers: a file's whole text, words for a POSIX
// shell, lists of names for messages.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The file's bytes as they are; false when it cannot be opened or read.
bool ReadFileText(const std::filesystem::path& path, std::string* text);
// The same, empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

// TEXT as one word for a POSIX shell: unchanged when it is safe as it is,
// else in single quotes.
std::string ShellWord(const std::string& text);

// The names joined by ", ", for messages.
std::string JoinNames(const std::vector<std::string>& names);
// The words joined by single blanks.
std::string JoinWords(const std::vector<std::string>& words);

// True for one or more of 0 to 9 and nothing else.
bool AllDigits(std::string_view text);

}  // namespace launcher
