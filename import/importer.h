// vgalab-import: a PNG or JPEG picture to a BMP file the programs read.
#pragma once

#include <sysexits.h>

#include <string>

#include "import/resample.h"

namespace picture_import {

enum class Form { kFixed, kEightBit, kRle8, kTwentyFourBit };

struct ImportOptions {
    std::string in, out;
    Form form = Form::kFixed;
    int width = 0, height = 0;  // --size; 0: the picture fitted into 320 x 200
    Fit fit = Fit::kContain;
    bool square_pixels = false;  // else 5:6, as the 320 x 200 modes show them (see PixelAspect)
    int colours = 256;
    bool dither = true;
    bool dark0 = false;  // entry 0 the darkest colour, else black
};

// --size at most this a side: the programs show 320 x 200 to 640 x 480.
constexpr int kMaxOutputSide = 2048;

// The width over the height of a pixel of OUT on the screen it is for: 5/6
// on the 4:3 monitor in the 320 x 200 modes of the fixed layout's tools,
// bmp256, bmprle8 and bmp24; 1 (square) on the 640 x 480 screen, the only one
// that shows a --size wider than 320 or taller than 200, and with --square-pixels.
double PixelAspect(const ImportOptions& options);

// Exit codes: 0 written, 1 the picture cannot be read (not PNG or JPEG,
// truncated, corrupt, empty or above the size limit) or OUT cannot be
// written, 2 IN cannot be opened, 64 a bad command line (OUT a folder too),
// 74 the help could not be written, 128 + n ended by signal n, as a shell
// gives it.
constexpr int kImportedExitCode = 0;
constexpr int kBadInputExitCode = 1;
constexpr int kCannotOpenExitCode = 2;
constexpr int kUsageExitCode = EX_USAGE;
constexpr int kOutputLostExitCode = EX_IOERR;
constexpr int SignalExitCode(int signal_number) { return 128 + signal_number; }

struct ImportResult {
    int exit_code = kImportedExitCode;
    std::string message;    // one line, naming the file, when not 0; may be empty when ended by a signal
    int signal_number = 0;  // the signal that came while OUT was written, for the caller to end by
};

// Reads, fits, quantises and writes OUT whole or not at all (see
// write_whole.h); OUT that is IN is refused before anything is read. A
// signal that came while OUT was written is given back: OUT is as it was
// when it came before the rename, else written (the message says so).
ImportResult Import(const ImportOptions& options);

}  // namespace picture_import
