// Window medians: selection networks on 16 rows at once for small windows, and
// for the rest histograms that slide, so no pixel pays for its window's area.
#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/grey.h"
#include "filters/network.h"
#include "filters/window.h"

namespace {

// ---- Small windows: one network evaluation gives 16 medians down a column ----

#if defined(__SSE2__)
typedef __m128i Lanes;
__attribute__((always_inline)) inline Lanes LanesMin(Lanes a, Lanes b) { return _mm_min_epu8(a, b); }
__attribute__((always_inline)) inline Lanes LanesMax(Lanes a, Lanes b) { return _mm_max_epu8(a, b); }
#else
typedef uint8_t Lanes __attribute__((vector_size(16)));
__attribute__((always_inline)) inline Lanes LanesMin(Lanes a, Lanes b) { return a < b ? a : b; }
__attribute__((always_inline)) inline Lanes LanesMax(Lanes a, Lanes b) { return a < b ? b : a; }
#endif

constexpr int kLanes = 16;

template <int kR>
struct NetworkFor {
    static constexpr int kSide = 2 * kR + 1;
    static constexpr int kInputs = kSide * kSide;
    static constexpr int kComparators = kR == 1 ? 63 : kR == 2 ? 191 : 543;
    static constexpr auto kNet = BuildMedianNetwork<kInputs, kComparators>();
};

template <int kR, size_t... I>
__attribute__((always_inline)) inline void RunNetwork(Lanes* v, std::index_sequence<I...>) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    ((v[net.ops[I].dst] = net.ops[I].is_max ? LanesMax(v[net.ops[I].a], v[net.ops[I].b])
                                              : LanesMin(v[net.ops[I].a], v[net.ops[I].b])),
     ...);
}

// Medians of the 16 pixels (x, y0) .. (x, y0 + 31).
template <int kR>
__attribute__((target_clones("avx2", "default"), noinline)) void NetworkBlock(int x, int y0, uint8_t* out) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    Lanes v[net.value_count];
    int w = 0;
    for (int dx = -kR; dx <= kR; ++dx)
        for (int dy = -kR; dy <= kR; ++dy) std::memcpy(&v[w++], GreyBuffer + GreyIndex(x + dx, y0 + dy), kLanes);
    RunNetwork<kR>(v, std::make_index_sequence<net.op_count>{});
    std::memcpy(out + GreyIndex(x, y0), &v[net.median], kLanes);
}

template <int kR>
void NetworkMedians(uint8_t* out) {
    constexpr int last_y = kGreyHeight - 1 - kR;
    for (int x = kR; x <= kGreyWidth - 1 - kR; ++x) {
        int y0 = kR;
        for (; y0 + kLanes - 1 <= last_y; y0 += kLanes) NetworkBlock<kR>(x, y0, out);
        // The last block overlaps the one before: the same medians again.
        if (y0 <= last_y) NetworkBlock<kR>(x, last_y - kLanes + 1, out);
    }
}

// ---- Larger windows: sliding histograms, coarse (16 bins) over fine (256) ----

// The histograms of the 2r + 1 pixels of each row within the current band of
// columns, and the window's own histogram as it slides down a column.
uint16_t RowFine[kGreyHeight][256];
uint16_t RowCoarse[kGreyHeight][16];
uint16_t WinCoarse[16];
uint16_t WinFine[16][16];
int FineAt[16];  // the row each segment of WinFine was last brought up to

inline void AddRow(uint16_t* __restrict dst, const uint16_t* __restrict src, int count) {
    for (int i = 0; i < count; ++i) dst[i] = static_cast<uint16_t>(dst[i] + src[i]);
}
inline void SubRow(uint16_t* __restrict dst, const uint16_t* __restrict src, int count) {
    for (int i = 0; i < count; ++i) dst[i] = static_cast<uint16_t>(dst[i] - src[i]);
}

void CountColumn(int column, int sign) {
    const uint8_t* values = GreyBuffer + GreyIndex(column, 0);
    for (int y = 0; y < kGreyHeight; ++y) {
        const uint8_t v = values[y];
        RowFine[y][v] = static_cast<uint16_t>(RowFine[y][v] + sign);
        RowCoarse[y][v >> 4] = static_cast<uint16_t>(RowCoarse[y][v >> 4] + sign);
    }
}

__attribute__((target_clones("avx2", "default"))) void HistogramMedians(int r, uint8_t* out) {
    const int side = 2 * r + 1;
    const int rank = (side * side - 1) / 2;  // values below the median, at most
    const int last_x = kGreyWidth - 1 - r, last_y = kGreyHeight - 1 - r;
    std::memset(RowFine, 0, sizeof RowFine);
    std::memset(RowCoarse, 0, sizeof RowCoarse);
    for (int c = 0; c < side; ++c) CountColumn(c, +1);
    for (int x = r; x <= last_x; ++x) {
        if (x > r) {
            CountColumn(x - r - 1, -1);
            CountColumn(x + r, +1);
        }
        std::memset(WinCoarse, 0, sizeof WinCoarse);
        for (int wy = 0; wy < side; ++wy) AddRow(WinCoarse, RowCoarse[wy], 16);
        for (int& at : FineAt) at = -1;
        uint8_t* column_out = out + GreyIndex(x, 0);
        for (int y = r; y <= last_y; ++y) {
            if (y > r) {
                AddRow(WinCoarse, RowCoarse[y + r], 16);
                SubRow(WinCoarse, RowCoarse[y - r - 1], 16);
            }
            int below = 0, s = 0;
            while (below + WinCoarse[s] <= rank) below += WinCoarse[s++];
            uint16_t* fine = WinFine[s];
            const int at = FineAt[s];
            if (at >= 0 && y - at <= side) {
                for (int yy = at + 1; yy <= y; ++yy) {
                    AddRow(fine, RowFine[yy + r] + 16 * s, 16);
                    SubRow(fine, RowFine[yy - r - 1] + 16 * s, 16);
                }
            } else {
                std::memset(fine, 0, 16 * sizeof(uint16_t));
                for (int wy = y - r; wy <= y + r; ++wy) AddRow(fine, RowFine[wy] + 16 * s, 16);
            }
            FineAt[s] = y;
            int b = 0;
            while (below + fine[b] <= rank) below += fine[b++];
            column_out[y] = static_cast<uint8_t>(16 * s + b);
        }
    }
}

}  // namespace

void WindowMedians(int r, uint8_t* out) {
    switch (r) {
        case 0:
            // A window of one pixel: the picture itself.
            for (int x = 0; x < kGreyWidth; ++x)
                std::memcpy(out + GreyIndex(x, 0), GreyBuffer + GreyIndex(x, 0), kGreyHeight);
            break;
        case 1: NetworkMedians<1>(out); break;
        case 2: NetworkMedians<2>(out); break;
        case 3: NetworkMedians<3>(out); break;
        default: HistogramMedians(r, out); break;
    }
}
