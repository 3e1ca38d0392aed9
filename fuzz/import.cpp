// The importer on any file: decoding (PNG or JPEG by its first bytes),
// fitting, quantising and writing. The first byte picks the form, so every
// writer is reached; a file that is no picture must end with 1, never a crash.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/importer.h"

namespace {

// Scratch files in memory: the picture and what the importer writes.
const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/dev/shm/vgalab-fuzz-import-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    picture_import::ImportOptions options;
    options.in = Folder() + "/in";
    options.out = Folder() + "/out.bmp";
    const picture_import::Form forms[] = {picture_import::Form::kFixed, picture_import::Form::kEightBit,
                                          picture_import::Form::kRle8, picture_import::Form::kTwentyFourBit};
    options.form = forms[data[0] & 3];
    options.dither = (data[0] & 4) != 0;
    options.dark0 = (data[0] & 8) != 0;
    options.colours = (data[0] & 16) != 0 ? 16 : 256;
    FILE* in = std::fopen(options.in.c_str(), "wb");
    if (!in || std::fwrite(data + 1, 1, size - 1, in) != size - 1 || std::fclose(in) != 0) std::abort();
    const picture_import::ImportResult result = picture_import::Import(options);
    if (result.exit_code != picture_import::kImportedExitCode &&
        result.exit_code != picture_import::kBadInputExitCode) {
        std::fprintf(stderr, "import ended with %d: %s\n", result.exit_code, result.message.c_str());
        std::abort();
    }
    return 0;
}
