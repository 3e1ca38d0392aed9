/*
 * Reads whole files into strings and turns strings into text for shells and messages. Reading
 * retries interrupted calls, and the two joiners share one loop that differs only in its
 * separator.
 */
#include "launcher/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace launcher {
namespace {

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string joined;
    for (const std::string& word : words) joined.append(joined.empty() ? "" : separator).append(word);
    return joined;
}

}  // namespace

bool ReadFileText(const std::filesystem::path& path, std::string* text) {
    // By read(2): each run reads two files, and a stream's machinery costs more than the reads.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // When the open fails, the caller's text keeps what it held before; it is cleared only after a
    // successful open.
    if (file < 0) return false;
    text->clear();
    char block[16384];
    ssize_t got;
    while ((got = ::read(file, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text->append(block, static_cast<size_t>(got));
    }
    ::close(file);
    // Zero is end of file, so a negative count left by the break reports failure.
    return got == 0;
}

std::string FileText(const std::filesystem::path& path) {
    std::string text;
    ReadFileText(path, &text);
    return text;
}

std::string ShellWord(const std::string& text) {
    constexpr const char* kSafe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,/:@%";
    // An empty text must be quoted: bare, it would vanish from the command line instead of being
    // an empty argument.
    if (!text.empty() && text.find_first_not_of(kSafe) == std::string::npos) return text;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes, escapes and reopens
    // them: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string JoinNames(const std::vector<std::string>& names) { return Joined(names, ", "); }

std::string JoinWords(const std::vector<std::string>& words) { return Joined(words, " "); }

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace launcher
