// linebres: the test figure, then one random line per key, each line stepped
// along its longer axis by an integer error term; Esc draws a last one and ends.
// keys: Esc any
#include "lines/figure.h"
#include "lines/line.h"
#include "platform/exit_codes.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    if (!SetVideoMode(0x13)) pc::EndProgram(pc::kNoVideoModeExitCode);
    DrawTestFigure(BresenhamLine);
    pc::SeedRandomFromClock();
    DrawRandomLines(BresenhamLine);
    SetVideoMode(0x03);
}
