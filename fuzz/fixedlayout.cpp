// viewbmp on any file: the fixed layout's palette from byte 54 and 64 000
// pixels bottom row first, read through the buffered reader whatever the
// file's size. Every file shows and ends with 0 at the key.
#include <cstdio>
#include <cstdlib>

#include "bufread/bufread.h"
#include "fuzz/harness.h"
#include "palette/image_frame.h"
#include "platform/pc.h"
#include "video/video.h"

namespace {

void Reset() {
    ResetBufferedReader();
    ResetVideoUnit();
    pc::ProgramReset();
}

const vgalab_fuzz::ProgramRun kViewbmp{
    .main = pc::ProgramMain, .file_name = "PICTURE.BMP", .args = {"PICTURE.BMP"}, .reset = Reset};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int exit_code = vgalab_fuzz::RunProgram(kViewbmp, data, size);
    if (exit_code != 0) {
        std::fprintf(stderr, "viewbmp ended with %d on a %zu-byte file\n", exit_code, size);
        std::abort();
    }
    return 0;
}
