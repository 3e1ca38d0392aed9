// The file the key echo program (tests/programs/keyecho.cpp) writes: the
// tests wait on its lines, the program's own word of how far it has come,
// before they type on.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vgalab_test {

inline std::vector<std::string> EchoLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line that is wanted, or starts so ("retraces ").
inline bool HasLine(const std::string& path, const std::string& wanted) {
    for (const auto& line : EchoLines(path)) {
        if (line.rfind(wanted, 0) == 0) return true;
    }
    return false;
}

inline bool WaitForLine(const std::string& path, const std::string& wanted,
                        std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (HasLine(path, wanted)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vgalab_test
