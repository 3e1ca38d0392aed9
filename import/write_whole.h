// OUT written whole or not at all (an OutputFile), with the checks a user's
// file needs on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture_import {

// Writes BYTES to PATH; empty when written, else the reason. A symbolic link
// is written through (it stays a link), a file keeps its mode, missing folders
// on the way are made (and taken away again when the write fails), and the
// file is on the disk before it replaces the old one. A file of more than one
// hard link is refused: a new file in its place would part them; so is
// anything but a regular file.
std::string WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes);

// Whether A and B are one file (by device and inode), however they are named.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace picture_import
