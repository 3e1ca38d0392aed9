// The 8-bit header path on any file as ICE2.BMP, in all four palette
// placements: bmp256 and bmpcentr by bfOffBits (mode 13h and 101h), bmpseq
// counted after the headers, bmpfix fixed. Every file ends with 0 at the key.
#include <cstdio>
#include <cstdlib>

#include "bufread/bufread.h"
#include "fuzz/harness.h"
#include "platform/pc.h"
#include "video/video.h"
#include "viewers/view_frame.h"

namespace pc {
// Each viewer's main block, built for this target under a name of its own.
void bmp256_main();
void bmpseq_main();
void bmpfix_main();
void bmpcentr_main();
}  // namespace pc

namespace {

// The header-driven viewers keep no state of their own: their units' is all.
void Reset() {
    ResetViewerFrame();
    ResetBufferedReader();
    ResetVideoUnit();
}

const vgalab_fuzz::ProgramRun kViewers[] = {
    {.main = pc::bmp256_main, .reset = Reset},
    {.main = pc::bmpseq_main, .reset = Reset},
    {.main = pc::bmpfix_main, .reset = Reset},
    {.main = pc::bmpcentr_main, .reset = Reset},
};
const char* const kNames[] = {"bmp256", "bmpseq", "bmpfix", "bmpcentr"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < 4; ++i) {
        const int exit_code = vgalab_fuzz::RunProgram(kViewers[i], data, size);
        if (exit_code != 0) {
            std::fprintf(stderr, "%s ended with %d on a %zu-byte file\n", kNames[i], exit_code, size);
            std::abort();
        }
    }
    return 0;
}
