#include "lines/figure.h"

#include "platform/pc.h"

namespace {

struct FigureLine {
    int16_t x1, y1, x2, y2;
};

// Lines 7 to 10 are as tall as they are wide, so y is their longer axis.
constexpr FigureLine kTestFigure[] = {
    {0, 0, 319, 0},   {0, 0, 0, 199},   {319, 199, 319, 0}, {319, 199, 0, 199}, {0, 0, 319, 199},
    {319, 0, 0, 199}, {0, 0, 199, 199}, {0, 199, 199, 0},   {120, 0, 319, 199}, {120, 199, 319, 0},
};

constexpr uint8_t kWhite = 15;
constexpr uint8_t kEsc = 27;

}  // namespace

void DrawTestFigure(LineMethod line) {
    for (const FigureLine& l : kTestFigure) line(l.x1, l.y1, l.x2, l.y2, kWhite);
}

void DrawRandomLines(LineMethod line) {
    uint8_t key;
    do {
        // An extended key arrives as 0 and then its scan code: two reads, two lines.
        key = pc::WaitForKey();
        // One statement each: the draws must come in the order x1, y1, x2, y2, colour.
        const auto x1 = static_cast<int16_t>(pc::Random(320));
        const auto y1 = static_cast<int16_t>(pc::Random(200));
        const auto x2 = static_cast<int16_t>(pc::Random(320));
        const auto y2 = static_cast<int16_t>(pc::Random(200));
        const auto colour = static_cast<uint8_t>(pc::Random(256));
        line(x1, y1, x2, y2, colour);
    } while (key != kEsc);
}
