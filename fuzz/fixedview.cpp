// rawview and fileview on any file as ICE2.BMP, read by the fixed layout:
// rawview shows every file and ends with 0 at the key; fileview ends so too
// when the file holds the 65 078 bytes of the layout, and with run-time error
// 100 at the first byte missing otherwise.
#include <cstdio>
#include <cstdlib>

#include "bufread/bufread.h"
#include "fuzz/harness.h"
#include "palette/fixed_layout.h"
#include "platform/pc.h"
#include "video/video.h"

namespace pc {
// Each viewer's main block and reset, built for this target under names of their own.
void rawview_main();
void rawview_reset();
void fileview_main();
void fileview_reset();
}  // namespace pc

namespace {

constexpr size_t kLayoutBytes = kFixedFileBytes;

void ResetRawview() {
    ResetBufferedReader();
    ResetVideoUnit();
    pc::rawview_reset();
}

void ResetFileview() {
    ResetVideoUnit();
    pc::fileview_reset();
}

const vgalab_fuzz::ProgramRun kRawview{.main = pc::rawview_main, .reset = ResetRawview};
const vgalab_fuzz::ProgramRun kFileview{.main = pc::fileview_main, .reset = ResetFileview};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int raw = vgalab_fuzz::RunProgram(kRawview, data, size);
    if (raw != 0) {
        std::fprintf(stderr, "rawview ended with %d on a %zu-byte file\n", raw, size);
        std::abort();
    }
    const int by_bytes = vgalab_fuzz::RunProgram(kFileview, data, size);
    if (by_bytes != (size >= kLayoutBytes ? 0 : 100)) {
        std::fprintf(stderr, "fileview ended with %d on a %zu-byte file\n", by_bytes, size);
        std::abort();
    }
    return 0;
}
