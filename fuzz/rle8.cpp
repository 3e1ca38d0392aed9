// bmprle8 on any file as ICE2.BMP: headers, palette by bfOffBits, and the
// pixels uncompressed, RLE8-decoded or not drawn by biCompression. Every file
// ends with 0 at the key, in time proportional to its size.
#include <cstdio>
#include <cstdlib>

#include "bufread/bufread.h"
#include "fuzz/harness.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

namespace {

// The header-driven viewers keep no state of their own: their units' is all.
void Reset() {
    ResetViewerFrame();
    ResetBufferedReader();
    ResetVideoUnit();
}

const vgalab_fuzz::ProgramRun kBmprle8{.main = pc::ProgramMain, .reset = Reset};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int exit_code = vgalab_fuzz::RunProgram(kBmprle8, data, size);
    if (exit_code != 0) {
        std::fprintf(stderr, "bmprle8 ended with %d on a %zu-byte file\n", exit_code, size);
        std::abort();
    }
    return 0;
}
