// linedda: the test figure, then one random line per key, each line stepped
// along its longer axis with a real slope added up; Esc draws a last one and ends.
// keys: Esc any
#include "lines/figure.h"
#include "lines/line.h"
#include "platform/exit_codes.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    if (!SetVideoMode(0x13)) pc::EndProgram(pc::kNoVideoModeExitCode);
    DrawTestFigure(DdaLine);
    pc::SeedRandomFromClock();
    DrawRandomLines(DdaLine);
    SetVideoMode(0x03);
}
