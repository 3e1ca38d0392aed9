// bmp24 on any file as ICE2.BMP: headers, the direct-colour mode, and the
// stored pixels from bfOffBits (or byte 54) through PutPixelRGB. Every file
// ends with 0.
#include <cstdio>
#include <cstdlib>

#include "bufread/bufread.h"
#include "fuzz/harness.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

namespace {

void Reset() {
    ResetViewerFrame();
    ResetBufferedReader();
    ResetVideoUnit();
    pc::ProgramReset();
}

const vgalab_fuzz::ProgramRun kBmp24{.main = pc::ProgramMain, .reset = Reset};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int exit_code = vgalab_fuzz::RunProgram(kBmp24, data, size);
    if (exit_code != 0) {
        std::fprintf(stderr, "bmp24 ended with %d on a %zu-byte file\n", exit_code, size);
        std::abort();
    }
    return 0;
}
