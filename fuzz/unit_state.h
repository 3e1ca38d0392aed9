// The shared units' state put back as a new process has it, for the reset of
// fuzz targets (fuzz/harness.h). Header-only, so that a target pulls in only
// the units it calls.
#pragma once

#include <cstring>

#include "bufread/bufread.h"
#include "platform/pc.h"
#include "video/video.h"

namespace vgalab_fuzz {

inline void ResetVideoUnit() {
    ModeInfoBlock = VbeModeInfo{};
    CurrentBank = 0;
}

// Closes the input file when a run ended while it was open.
inline void ResetBufferedReader() {
    if (InputFile.handle >= 0) pc::CloseFile(InputFile);
    InputFile = pc::File{};
    BlockCounter = 0;
    BufferIndex = kInputBlockBytes;
    std::memset(InputBuffer, 0, sizeof InputBuffer);
}

}  // namespace vgalab_fuzz
