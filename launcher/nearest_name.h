// For a name that is not one of a list, the list's names nearest to it, so a
// message can say which one was probably meant.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// The names at the least edit distance from WORD (letters put in, left out,
// changed or swapped with a neighbour, ASCII case aside), in the list's order,
// when that distance is small for WORD's length; none otherwise.
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names);

// "did you mean viewbmp?", "did you mean hcgrad or tcgrad?"; empty when no name is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);

}  // namespace launcher
