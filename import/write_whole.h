// OUT written whole or not at all: a temporary file beside the file OUT names,
// renamed over it when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture_import {

// Writes BYTES to PATH; empty when written, else the reason. A symbolic link
// is written through (it stays a link), a file keeps its mode, missing folders
// on the way are made (and taken away again when the write fails). A file of
// more than one hard link is refused: a new file in its place would part them.
std::string WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes);

// Whether A and B are one file (by device and inode), however they are named.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace picture_import
