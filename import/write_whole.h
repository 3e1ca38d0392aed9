// OUT written whole or not at all (an OutputFile), with the checks a user's
// file needs on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture_import {

// How a write ended. Ctrl-C and the like (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// wait while the file is written: one that came before the rename abandons it
// and leaves PATH as it was, one that came during the rename finds PATH
// replaced. Either is taken off and given here, for the caller to end by.
struct Written {
    std::string error;      // empty when PATH was replaced, else the reason
    int signal_number = 0;  // the signal that came, or 0
};

// Writes BYTES to PATH. A symbolic link is written through (it stays a link),
// a file keeps its mode, missing folders on the way are made (and taken away
// again when the write fails), and the file is on the disk before it replaces
// the old one. A file of more than one hard link is refused: a new file in its
// place would part them; so is anything but a regular file.
Written WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace picture_import
