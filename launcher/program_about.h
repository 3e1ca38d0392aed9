// What a program shows and which keys it takes, as its source's header comment
// says it: the programs table (docs/programs.md) and each section of the demo
// page are made from this one reading.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/programs_list.h"

namespace launcher {

// The comment lines at the top of SOURCE as one sentence: the comment marks
// and NAME's "NAME: " left out, the blanks and line ends as single blanks, the
// first letter a capital. Empty when the source opens with no comment.
std::string ProgramAbout(std::string_view source, std::string_view name);

// The same for LINE's program, its source SOURCE_DIR/FOLDER/NAME.cpp; empty
// when the source cannot be read.
std::string ReadProgramAbout(const std::filesystem::path& source_dir, const ProgramLine& line);

}  // namespace launcher
