// What a program shows and which keys it takes, as its source's header comment
// says it: the programs table (docs/programs.md) and each section of the demo
// page are made from this one reading.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/programs_list.h"

namespace launcher {

// The header comment's last line lists the keys the program acts on, by
// their key-script names, "any" for the keys it takes without telling them
// apart: "// keys: 1 2 3 Esc any".
inline constexpr std::string_view kKeysLineStart = "// keys:";

struct ProgramKeys {
    std::vector<std::string> named;  // in the order the line gives them
    bool any = false;                // other keys are taken too
};

// The comment lines at the top of SOURCE, up to its keys line, as one
// sentence: the comment marks and NAME's "NAME: " left out, the blanks and
// line ends as single blanks, the first letter a capital. Empty when the
// source opens with no comment.
std::string ProgramAbout(std::string_view source, std::string_view name);

// The keys line of SOURCE's header comment; empty (no keys, not any) when it has none.
ProgramKeys ReadKeysLine(std::string_view source);

// The keys for a player's caps: the named keys but Esc in their order, then
// Space for any key when Space is not among them, then Esc, which ends every
// program that takes any key.
std::vector<std::string> CapKeys(const ProgramKeys& keys);

// The keys as the programs table says them: "1 2 3 Esc, any other key", "any key".
std::string KeysText(const ProgramKeys& keys);

// ProgramAbout and ReadKeysLine for LINE's program, its source
// SOURCE_DIR/FOLDER/NAME.cpp; empty when the source cannot be read.
std::string ReadProgramAbout(const std::filesystem::path& source_dir, const ProgramLine& line);
ProgramKeys ReadProgramKeys(const std::filesystem::path& source_dir, const ProgramLine& line);

}  // namespace launcher
