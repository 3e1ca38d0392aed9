// The file each program that reads a picture reads: the importer's form of
// it (vgalab-import --form), and what the file is, as the demo page says it.
// The page's players import a picture of any other kind into that form.
#pragma once

#include <string_view>

namespace launcher {

struct PictureForm {
    std::string_view program;
    std::string_view form;   // a --form name: fixed, 8bit, rle8 or 24bit
    std::string_view reads;  // what the program reads: "reads " and this make a sentence
};

// What the palette tools, the filters, rawview, fileview and bmpfix read: 256
// entries from byte 54 and the pixels from byte 1078, whatever the headers say.
inline constexpr std::string_view kFixedLayoutReads =
    "a 320 x 200 BMP of 256 colours in the fixed layout (no compression)";

inline constexpr PictureForm kPictureForms[] = {
    {"viewbmp", "fixed", kFixedLayoutReads},
    {"grayscal", "fixed", kFixedLayoutReads},
    {"thresh", "fixed", kFixedLayoutReads},
    {"palstrch", "fixed", kFixedLayoutReads},
    {"palcount", "fixed", kFixedLayoutReads},
    {"brightco", "fixed", kFixedLayoutReads},
    {"fadeout", "fixed", kFixedLayoutReads},
    {"lumhist", "fixed", kFixedLayoutReads},
    {"graybuf", "fixed", kFixedLayoutReads},
    {"median", "fixed", kFixedLayoutReads},
    {"meanflt", "fixed", kFixedLayoutReads},
    {"adapthr", "fixed", kFixedLayoutReads},
    {"dither8", "fixed", kFixedLayoutReads},
    {"dither2x", "fixed", kFixedLayoutReads},
    {"rawview", "fixed", kFixedLayoutReads},
    {"fileview", "fixed", kFixedLayoutReads},
    {"bmpfix", "fixed", kFixedLayoutReads},
    {"bmp256", "8bit", "an uncompressed BMP of 8 bits a pixel and up to 256 colours, up to 320 x 200"},
    {"bmpseq", "8bit", "an uncompressed BMP of 8 bits a pixel and up to 256 colours, up to 320 x 200"},
    {"bmpcentr", "8bit", "an uncompressed BMP of 8 bits a pixel and up to 256 colours, up to 640 x 480"},
    {"bmprle8", "rle8", "a BMP of 8 bits a pixel, RLE8-compressed or not, up to 320 x 200"},
    {"bmp24", "24bit", "an uncompressed BMP of 24 bits a pixel, up to 320 x 200"},
};

// PROGRAM's entry, or null when it reads no picture.
constexpr const PictureForm* PictureFormOf(std::string_view program) {
    for (const PictureForm& entry : kPictureForms) {
        if (entry.program == program) return &entry;
    }
    return nullptr;
}

}  // namespace launcher
