// rawview and fileview on any file as ICE2.BMP, read by the fixed layout:
// rawview shows every file and ends with 0 at the key; fileview ends so too
// when the file holds the 65 078 bytes of the layout, and with run-time error
// 100 at the first byte missing otherwise.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"
#include "fuzz/unit_state.h"
#include "palette/fixed_layout.h"
#include "platform/pc.h"

namespace pc {
// Each viewer's main block, built for this target under a name of its own.
void rawview_main();
void fileview_main();
}  // namespace pc

namespace rawview {
extern uint16_t X, Y;
}  // namespace rawview
namespace fileview {
extern pc::File Picture;
extern uint8_t Blue, Green, Red, Reserved;
extern uint16_t Entry, X, Y;
}  // namespace fileview

namespace {

constexpr size_t kLayoutBytes = kFixedFileBytes;

void ResetRawview() {
    vgalab_fuzz::ResetBufferedReader();
    vgalab_fuzz::ResetVideoUnit();
    rawview::X = rawview::Y = 0;
}

void ResetFileview() {
    vgalab_fuzz::ResetVideoUnit();
    if (fileview::Picture.handle >= 0) pc::CloseFile(fileview::Picture);  // left open by error 100
    fileview::Picture = pc::File{};
    fileview::Blue = fileview::Green = fileview::Red = fileview::Reserved = 0;
    fileview::Entry = fileview::X = fileview::Y = 0;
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
