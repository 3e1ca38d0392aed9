// The values the window passes draw, worked out without drawing. They work on
// a copy of GreyBuffer by rows, which the drawing wants and which puts the
// neighbours of a pixel along a row side by side.
#pragma once

#include <cstdint>

#include "filters/grey.h"
#include "platform/sanitizers.h"

// The hot loops get an AVX2 copy, chosen at load time where the processor has
// it (x86 only: elsewhere, the browser's build say, the vector code as it is).
// ThreadSanitizer cannot run the load-time chooser, so its builds get one copy.
// Clang names the chooser apart from the function, so a function with clones
// is called from its own file only, and is no template: clang clones none.
#if defined(VGALAB_THREAD_SANITIZER) || !defined(__x86_64__)
#define WINDOW_PASS_CLONES
#else
#define WINDOW_PASS_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// GreyBuffer by rows: pixel (x, y) at y * 320 + x.
extern uint8_t GreyRows[kGreyPixels];
constexpr int32_t RowIndex(int x, int y) { return int32_t{y} * kGreyWidth + x; }
void CopyGreyRows();

// out holds, by rows like GreyRows, the value of each interior pixel of radius
// r; the rest of out is left alone. GreyRows must be a copy of GreyBuffer and r
// must leave an interior (HasInterior).
void WindowMedians(int r, uint8_t* out);
void WindowMeans(int r, uint8_t* out);
void WindowThresholds(int r, uint8_t* out);

// The last step of WindowMeans alone: out[i] the rounded mean of a window of
// radius r whose sum is sums[i] (0 to 255 times the window's pixels).
void WindowMeansOfSums(int r, const int32_t* sums, int count, uint8_t* out);
