#include "launcher/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace launcher {
namespace {

// Names are at most this long here; a longer word is near nothing, and the
// table of the distance stays small.
constexpr size_t kLongestWord = 64;

char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits from A to B, a swap of neighbours counting as one.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) && Folded(a[i - 2]) == Folded(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names) {
    std::vector<std::string> nearest;
    if (word.empty() || word.size() > kLongestWord) return nearest;
    // One slip in a short name, one in three letters of a longer one.
    size_t best = std::max<size_t>(1, word.size() / 3);
    for (const std::string& name : names) {
        if (name.size() > kLongestWord) continue;
        const size_t distance = EditDistance(word, name);
        if (distance > best) continue;
        if (distance < best) nearest.clear();
        best = distance;
        if (std::find(nearest.begin(), nearest.end(), name) == nearest.end()) nearest.push_back(name);
    }
    return nearest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
    const std::vector<std::string> nearest = NearestNames(word, names);
    if (nearest.empty()) return "";
    std::string text = "did you mean ";
    for (size_t i = 0; i < nearest.size(); ++i) {
        if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
        text += nearest[i];
    }
    return text + "?";
}

}  // namespace launcher
