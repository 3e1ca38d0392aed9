/*
 * Places a picture in a frame and resamples it to the size it takes there, one axis at a time.
 * Place gives the source rectangle and the output size; AxisTaps turns each axis of these into a
 * list of weights per output sample, and Pass applies one such list along rows or columns.
 * Resample runs two passes with a float picture between them, so values are rounded to bytes once,
 * at the end. It returns the filled rectangle alone: the placement's position and frame size are
 * not used there.
 */
#include "import/resample.h"

#include <algorithm>
#include <cmath>

namespace picture_import {
namespace {

// One output sample: weights over source samples first, first + 1, ...
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

float CatmullRom(double t) {
    t = std::fabs(t);
    if (t < 1) return static_cast<float>(1.5 * t * t * t - 2.5 * t * t + 1);
    if (t < 2) return static_cast<float>(-0.5 * t * t * t + 2.5 * t * t - 4 * t + 2);
    return 0;
}

// The taps of OUT samples showing [start, start + length) of LENGTH source samples.
std::vector<Taps> AxisTaps(int source_length, double start, double length, int out) {
    std::vector<Taps> taps(static_cast<size_t>(out));
    const double step = length / out;  // source samples per output sample
    for (int i = 0; i < out; ++i) {
        Taps& t = taps[static_cast<size_t>(i)];
        std::vector<double> w;
        // A step of exactly 1 goes to the interpolation.
        if (step > 1) {
            // Shrinking: the overlap of each source sample with the output's span.
            const double from = std::clamp(start + i * step, 0.0, double(source_length));
            const double to = std::clamp(start + (i + 1) * step, 0.0, double(source_length));
            // The minimum keeps the index valid when the span starts at the very end of the
            // source.
            t.first = std::min(static_cast<int>(std::floor(from)), source_length - 1);
            for (int j = t.first; j < source_length && j < to; ++j) {
                // For 5 samples shrunk to 2 the step is 2.5: output 0 covers 0 to 2.5 and gets 1,
                // 1, 0.5, output 1 starts at sample 2 with 0.5, 1, 1. Divided by their sum, the
                // first become 0.4, 0.4, 0.2.
                w.push_back(std::min(to, j + 1.0) - std::max(from, double(j)));
            }
        } else {
            // Growing: interpolation at the output's centre, edges repeated.
            const double centre = start + (i + 0.5) * step - 0.5;
            // Floor, not truncation, since the centre can be negative: for 2 samples grown to 4,
            // output 0 has its centre at -0.25 and its base at -1.
            const int base = static_cast<int>(std::floor(centre));
            t.first = std::clamp(base - 1, 0, source_length - 1);
            const int last = std::clamp(base + 2, 0, source_length - 1);
            w.assign(static_cast<size_t>(last - t.first + 1), 0.0);
            for (int j = base - 1; j <= base + 2; ++j) {
                const int at = std::clamp(j, 0, source_length - 1);
                // Positions outside the source add their weight to the edge sample, so several j
                // may land in one slot.
                w[static_cast<size_t>(at - t.first)] += CatmullRom(centre - j);
            }
        }
        double sum = 0;
        for (double v : w) sum += v;
        // An empty span has no weights; it takes the sample at first whole, and the division below
        // stays defined.
        if (sum <= 0) {
            w.assign(1, 1.0);
            sum = 1;
        }
        // Weights that sum to 1 keep flat areas at their own value.
        for (double v : w) t.weights.push_back(static_cast<float>(v / sum));
    }
    return taps;
}

template <typename T>
uint8_t ToByte(float v) {
    // Clamped before the cast, as interpolation can overshoot either end of the byte range.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// A pass along rows (horizontal) or columns: IN is in_w x in_h with 3 channels.
template <typename In, typename Out>
void Pass(const In* in, int in_w, int in_h, const std::vector<Taps>& taps, bool horizontal, Out* out) {
    const int out_w = horizontal ? static_cast<int>(taps.size()) : in_w;
    const int out_h = horizontal ? in_h : static_cast<int>(taps.size());
    for (int y = 0; y < out_h; ++y) {
        for (int x = 0; x < out_w; ++x) {
            // The taps must have been built for the input's size along this axis: the source
            // positions below are not checked again.
            const Taps& t = taps[static_cast<size_t>(horizontal ? x : y)];
            float sum[3] = {0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int sx = horizontal ? t.first + static_cast<int>(k) : x;
                const int sy = horizontal ? y : t.first + static_cast<int>(k);
                const In* p = in + (size_t(sy) * size_t(in_w) + size_t(sx)) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += t.weights[k] * static_cast<float>(p[c]);
            }
            Out* o = out + (size_t(y) * size_t(out_w) + size_t(x)) * 3;
            for (int c = 0; c < 3; ++c) {
                if constexpr (std::is_same_v<Out, uint8_t>) {
                    o[c] = ToByte<Out>(sum[c]);
                } else {
                    // Left unclamped, so that overshoot from the first pass can still cancel out
                    // in the second.
                    o[c] = sum[c];
                }
            }
        }
    }
}

}  // namespace

// SCALE is frame rows per picture row; across, a picture pixel takes
// SCALE / PIXEL_ASPECT frame pixels, since these are PIXEL_ASPECT as wide as high.
void FittedSize(int width, int height, int frame_width, int frame_height, double pixel_aspect, int* fitted_width,
                int* fitted_height) {
    // The tighter axis decides. A 1000 x 1000 picture in 320 x 200 at aspect 5/6 has 0.267 across
    // and 0.2 down, so 0.2 is taken and the size is 240 x 200. The clamp keeps a very thin picture
    // at least one pixel wide or high. Width, height and aspect are divisors and must not be zero.
    const double scale = std::min(frame_width * pixel_aspect / width, double(frame_height) / height);
    *fitted_width = std::clamp(static_cast<int>(std::lround(width * scale / pixel_aspect)), 1, frame_width);
    *fitted_height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, frame_height);
}

Placement Place(int width, int height, int frame_width, int frame_height, Fit fit, double pixel_aspect) {
    // These starting values already are the stretch placement, so that case has nothing to add.
    Placement p{.frame_width = frame_width, .frame_height = frame_height, .width = frame_width,
                .height = frame_height, .source_width = double(width), .source_height = double(height)};
    switch (fit) {
        case Fit::kStretch: break;
        case Fit::kContain:
            FittedSize(width, height, frame_width, frame_height, pixel_aspect, &p.width, &p.height);
            // An odd remainder leaves the extra column on the right, and likewise the extra row at
            // the bottom.
            p.x = (frame_width - p.width) / 2;
            p.y = (frame_height - p.height) / 2;
            break;
        case Fit::kCover: {
            const double scale = std::max(frame_width * pixel_aspect / width, double(frame_height) / height);
            // The larger scale fills both axes: the same 1000 x 1000 picture takes 0.267, showing
            // all 1000 columns but 750 rows, from row 125. The minimum stops rounding from
            // reaching past the source.
            p.source_width = std::min(double(width), frame_width * pixel_aspect / scale);
            p.source_height = std::min(double(height), frame_height / scale);
            p.source_x = (width - p.source_width) / 2;
            p.source_y = (height - p.source_height) / 2;
            break;
        }
    }
    return p;
}

Picture Resample(const Picture& source, const Placement& placement) {
    const std::vector<Taps> across =
        AxisTaps(source.width, placement.source_x, placement.source_width, placement.width);
    const std::vector<Taps> down =
        AxisTaps(source.height, placement.source_y, placement.source_height, placement.height);
    Picture out{.width = placement.width, .height = placement.height, .rgb = {}};
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    // The smaller intermediate of the two orders.
    const double rows_first = double(placement.width) * source.height;
    const double columns_first = double(source.width) * placement.height;
    // For 4000 x 3000 shrunk to 320 x 200, rows first would hold 320 x 3000 pixels and columns
    // first 4000 x 200, so the columns go first.
    if (rows_first <= columns_first) {
        std::vector<float> middle(size_t(placement.width) * size_t(source.height) * 3);
        Pass(source.rgb.data(), source.width, source.height, across, true, middle.data());
        Pass(middle.data(), placement.width, source.height, down, false, out.rgb.data());
    } else {
        std::vector<float> middle(size_t(source.width) * size_t(placement.height) * 3);
        Pass(source.rgb.data(), source.width, source.height, down, false, middle.data());
        Pass(middle.data(), source.width, placement.height, across, true, out.rgb.data());
    }
    return out;
}

}  // namespace picture_import
