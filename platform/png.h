// Pictures as PNG files: indexed with the DAC as palette, or RGB.
#pragma once

#include <string>

#include "platform/scanout.h"

namespace pc {

// Writes completely or not at all: a temporary name, then a rename.
bool WritePng(const Picture& picture, const std::string& path, std::string* error);

// Reads an 8-bit indexed or RGB PNG back (tests and tools).
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

}  // namespace pc
