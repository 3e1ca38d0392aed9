// A decoded picture to the bytes of a BMP file of the form asked for: the
// fit, the resampling, the palette and the file, as the importer and the
// page's importer (web/import_module.cpp) both make them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/importer.h"
#include "import/picture.h"
#include "import/resample.h"

namespace picture_import {

// The form of --form NAME: fixed, 8bit, rle8 or 24bit.
std::optional<Form> FormNamed(const std::string& name);

// The frame the picture is fitted into, for a picture of WIDTH x HEIGHT.
void FrameFor(const ImportOptions& options, int width, int height, int* frame_width, int* frame_height);

struct Converted {
    std::vector<uint8_t> bytes;  // the whole file
    Placement at;                // where the picture went in the frame
    size_t colours = 0;          // palette entries; 0 for 24 bits
};

// SOURCE, the pixels of a file of FILE_WIDTH x FILE_HEIGHT (a JPEG may have
// been decoded smaller), in OPTIONS' form; false with ERROR when the
// quantiser fails. SOURCE is emptied on the way, its memory given back.
bool Convert(const ImportOptions& options, Picture* source, int file_width, int file_height, Converted* out,
             std::string* error);

}  // namespace picture_import
