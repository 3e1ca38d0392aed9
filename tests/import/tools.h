// What the importer's tests share: the importer run as its users run it, and
// the independent decoders (Pillow through Debian's Python, ImageMagick).
#pragma once

#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {

// Runs a shell command, gives its exit status and standard output.
inline int Shell(const std::string& command, std::string* out = nullptr) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) text.append(block, got);
    const int status = ::pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string PillowTool() { return "/usr/bin/python3 " + SourceDir() + "/tests/import/pillow_tool.py"; }

// Pillow's tool: make, expect, decode or convert (see pillow_tool.py).
inline void Pillow(const std::string& what, const std::string& arg, const std::string& out) {
    std::string said;
    ASSERT_EQ(Shell(PillowTool() + " " + what + " '" + arg + "' '" + out + "'", &said), 0) << said;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, top row first
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// A binary PPM (P6, maxval 255) as Pillow writes it.
inline Rgb ReadPpm(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    Rgb rgb;
    std::string header;
    size_t at = 0;
    int fields = 0;
    int values[4] = {};
    while (fields < 4 && at < bytes.size()) {
        while (at < bytes.size() && std::isspace(bytes[at])) ++at;
        size_t end = at;
        while (end < bytes.size() && !std::isspace(bytes[end])) ++end;
        const std::string token(bytes.begin() + long(at), bytes.begin() + long(end));
        values[fields] = fields == 0 ? (token == "P6" ? 6 : -1) : std::atoi(token.c_str());
        ++fields;
        at = end;
    }
    ++at;  // the one blank after maxval
    EXPECT_EQ(values[0], 6) << path;
    EXPECT_EQ(values[3], 255) << path;
    rgb.width = values[1];
    rgb.height = values[2];
    const size_t size = size_t(rgb.width) * size_t(rgb.height) * 3;
    EXPECT_EQ(bytes.size() - at, size) << path;
    if (bytes.size() - at >= size) rgb.pixels.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
    return rgb;
}

// Where a decoder writes what it read of FILE: never beside FILE, which may be a sample.
inline std::string DecodedPath(const std::string& file, const char* decoder) {
    return TempDir() + "/" + std::filesystem::path(file).filename().string() + "." + decoder + ".ppm";
}

// FILE as Pillow decodes it.
inline Rgb PillowDecode(const std::string& file) {
    const std::string ppm = DecodedPath(file, "pillow");
    Pillow("decode", file, ppm);
    return ReadPpm(ppm);
}

// FILE as ImageMagick decodes it.
inline Rgb MagickDecode(const std::string& file) {
    const std::string ppm = DecodedPath(file, "magick");
    std::string said;
    EXPECT_EQ(Shell("convert '" + file + "' -depth 8 'ppm:" + ppm + "'", &said), 0) << said;
    return ReadPpm(ppm);
}

inline RunResult Import(const std::vector<std::string>& args) { return RunProgram("vgalab-import", args); }

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

// The largest difference of any component; the pictures must be the same size.
inline int MaxDifference(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return most;
}

}  // namespace vgalab_test
