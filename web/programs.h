// The main blocks of the programs of programs.txt, by name, in one module
// (the build makes the table: web/CMakeLists.txt).
#pragma once

using ProgramMainFunction = void (*)();

// Null when NAME is no program.
ProgramMainFunction FindProgram(const char* name);
