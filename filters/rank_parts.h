// The two halves of WindowMedians, by window size, and the copy of their hot
// loops that runs.
#pragma once

#include <cstdint>

// The copies of the medians' hot loops, by the widest vectors they use: the
// widest the processor has runs (x86 only: elsewhere, the browser's build say,
// the portable one). Chosen once, by an ordinary test of the processor rather
// than a load-time chooser, so that a test can run each copy it has.
enum class MedianCode { kPortable, kAvx2, kAvx512 };
#if defined(__x86_64__)
#define VGALAB_MEDIAN_CODES 1
#define MEDIAN_AVX2 __attribute__((target("avx2")))
#define MEDIAN_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#endif
MedianCode MedianCodeInUse();
// For the tests: the copy to run from now on, if the processor has it (returns
// whether it does), so that the others are checked too.
bool PinMedianCode(MedianCode code);

// Radius 1 to 4: sorted columns or selection networks.
void SmallWindowMedians(int r, uint8_t* out);
