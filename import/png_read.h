// The importer's PNG reader: the samples as stored (no gamma, no colour
// profile), transparency over black, 16 bits rounded to 8. The native
// importer and the page's importer module read a PNG through it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "import/picture.h"

namespace picture_import {

constexpr int kPngSignatureBytes = 8;

// Whether BYTES (SIZE of them) begin with the PNG signature.
bool IsPngSignature(const uint8_t* bytes, size_t size);

// Reads the PNG of FILE, its signature already read.
ReadResult ReadPng(std::FILE* file, Picture* picture);

}  // namespace picture_import
