// The lines worked out from the exact line, in integers: one pixel for each
// step k along the longer axis (y when both are equally long), the end point
// left out, the other coordinate the nearest to the exact line at that step.
// The two methods differ only where the exact line passes halfway between two
// pixels: the DDA rounds the coordinate up (halves away from zero), Bresenham
// steps away from the start. Also the generator of seeded runs and the test
// figure, for rebuilding what a run shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/real.h"
#include "tests/support/seeded_random.h"

namespace vgalab_test {

enum class LineKind { Dda, Bresenham };

struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};

inline bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The other coordinate at step k of n, from a to b, in the DDA: the exact value
// a + k (b - a) / n rounded, halves up. A half with a slope the real type
// cannot hold exactly goes by the 40-bit sum of k slopes, just above or below
// the half: the one place the exact line leaves the choice open.
inline int DdaMinor(int a, int b, int n, int k) {
    const int num = a * n + k * (b - a);  // the value times n, never negative on screen
    if (2 * (num % n) != n || IsPowerOfTwo(n)) return (2 * num + n) / (2 * n);
    pc::Real sum = a;
    const pc::Real slope = pc::Real(b - a) / pc::Real(n);
    for (int i = 0; i < k; ++i) sum += slope;
    return pc::Round(sum);
}

// Bresenham: a + s floor(k |b - a| / n + 1/2), the half stepping.
inline int BresenhamMinor(int a, int b, int n, int k) {
    const int step = (2 * k * std::abs(b - a) + n) / (2 * n);
    return b < a ? a - step : a + step;
}

inline std::vector<Pixel> OracleLine(LineKind kind, int x1, int y1, int x2, int y2) {
    std::vector<Pixel> pixels;
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const bool x_major = std::abs(x2 - x1) > std::abs(y2 - y1);
    auto minor = [&](int a, int b, int k) {
        return kind == LineKind::Dda ? DdaMinor(a, b, n, k) : BresenhamMinor(a, b, n, k);
    };
    for (int k = 0; k < n; ++k) {
        if (x_major) {
            pixels.push_back({x2 < x1 ? x1 - k : x1 + k, minor(y1, y2, k)});
        } else {
            pixels.push_back({minor(x1, x2, k), y2 < y1 ? y1 - k : y1 + k});
        }
    }
    return pixels;
}

struct Segment {
    int x1, y1, x2, y2;
};

// The ten lines of the test figure, in colour 15.
inline const std::vector<Segment>& TestFigureLines() {
    static const std::vector<Segment> lines = {
        {0, 0, 319, 0},   {0, 0, 0, 199},   {319, 199, 319, 0}, {319, 199, 0, 199}, {0, 0, 319, 199},
        {319, 0, 0, 199}, {0, 0, 199, 199}, {0, 199, 199, 0},   {120, 0, 319, 199}, {120, 199, 319, 0},
    };
    return lines;
}

struct RandomLine {
    Segment segment;
    uint8_t colour;
};

// The random lines of a seeded run, in the order they are drawn.
inline std::vector<RandomLine> SeededLines(uint64_t seed, size_t count) {
    SeededRandom random(seed);
    std::vector<RandomLine> lines;
    for (size_t i = 0; i < count; ++i) {
        RandomLine line;
        line.segment.x1 = random.Next(320);
        line.segment.y1 = random.Next(200);
        line.segment.x2 = random.Next(320);
        line.segment.y2 = random.Next(200);
        line.colour = static_cast<uint8_t>(random.Next(256));
        lines.push_back(line);
    }
    return lines;
}

// A mode 13h screen ([y * 320 + x]) with the lines drawn over it in order.
inline void DrawOracle(std::vector<uint8_t>& screen, LineKind kind, const Segment& s, uint8_t colour) {
    for (const Pixel& p : OracleLine(kind, s.x1, s.y1, s.x2, s.y2)) screen[static_cast<size_t>(p.y * 320 + p.x)] = colour;
}

}  // namespace vgalab_test
