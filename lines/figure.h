// What linedda and linebres draw with their line method: the test figure of
// ten white lines, then random lines at the keys.
#pragma once

#include <cstdint>

using LineMethod = void (*)(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// The frame, the two diagonals and four lines at 45 degrees, in colour 15 of
// the mode's own palette.
void DrawTestFigure(LineMethod line);

// Per key read one random line, its end points and colour drawn from the
// generator in the order x1, y1, x2, y2, colour; Esc ends after its own line.
void DrawRandomLines(LineMethod line);
