// Window medians of the small windows: sorted columns for 3 x 3 and selection
// networks for 5 x 5 and 7 x 7, each on a run of pixels of a row at once.
#include <algorithm>
#include <cstring>
#include <utility>

#include "filters/grey.h"
#include "filters/network.h"
#include "filters/rank_parts.h"
#include "filters/window.h"

namespace {

// ---- Small windows: one network evaluation gives 32 medians along a row ----

// 32 lanes: one AVX2 operation each, two SSE2 ones in the plain copy. Taken
// and given by reference: clang rejects 32-byte vectors by value between a
// clone with AVX and a helper without, inlined or not.
typedef uint8_t Lanes __attribute__((vector_size(32)));
__attribute__((always_inline)) inline void LanesMin(Lanes& to, const Lanes& a, const Lanes& b) { to = a < b ? a : b; }
__attribute__((always_inline)) inline void LanesMax(Lanes& to, const Lanes& a, const Lanes& b) { to = a < b ? b : a; }

constexpr int kLanes = 32;

// The networks index a small array of vectors with constants only, hundreds of
// times in a row: clang's pointer-overflow check on each took minutes to compile.
#if defined(__clang__)
#define NO_POINTER_CHECKS __attribute__((no_sanitize("pointer-overflow")))
#else
#define NO_POINTER_CHECKS
#endif

template <int kR>
struct NetworkFor {
    static constexpr int kSide = 2 * kR + 1;
    static constexpr int kInputs = kSide * kSide;
    static constexpr int kComparators = kR == 2 ? 191 : 543;
    static constexpr auto kNet = BuildMedianNetwork<kInputs, kComparators>();
};

// Clang nests a fold expression as deep as it is long and stops at 256, so
// the ops go in folds of at most kOpsPerFold.
constexpr size_t kOpsPerFold = 128;

template <int kR, size_t kFirst, size_t... I>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void RunOps(Lanes* v, std::index_sequence<I...>) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    ((net.ops[kFirst + I].is_max
          ? LanesMax(v[net.ops[kFirst + I].dst], v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])
          : LanesMin(v[net.ops[kFirst + I].dst], v[net.ops[kFirst + I].a], v[net.ops[kFirst + I].b])),
     ...);
}

template <int kR, size_t... F>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void RunNetwork(Lanes* v, std::index_sequence<F...>) {
    constexpr size_t count = NetworkFor<kR>::kNet.op_count;
    (RunOps<kR, F * kOpsPerFold>(v, std::make_index_sequence<std::min(kOpsPerFold, count - F * kOpsPerFold)>{}), ...);
}

// Medians of the 32 pixels (x0, y) .. (x0 + 31, y).
template <int kR>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void NetworkBlock(int x0, int y, uint8_t* out) {
    constexpr const auto& net = NetworkFor<kR>::kNet;
    Lanes v[net.value_count];
    int w = 0;
    for (int dx = -kR; dx <= kR; ++dx)
        for (int dy = -kR; dy <= kR; ++dy) std::memcpy(&v[w++], GreyRows + RowIndex(x0 + dx, y + dy), kLanes);
    RunNetwork<kR>(v, std::make_index_sequence<(net.op_count + kOpsPerFold - 1) / kOpsPerFold>{});
    std::memcpy(out + RowIndex(x0, y), &v[net.median], kLanes);
}

template <int kR>
NO_POINTER_CHECKS __attribute__((always_inline)) inline void NetworkRows(uint8_t* out) {
    constexpr int last_x = kGreyWidth - 1 - kR;
    for (int y = kR; y <= kGreyHeight - 1 - kR; ++y) {
        for (int x0 = kR;; x0 += kLanes) {
            // The last block overlaps the one before: the same medians again.
            if (x0 + kLanes - 1 > last_x) x0 = last_x - kLanes + 1;
            NetworkBlock<kR>(x0, y, out);
            if (x0 == last_x - kLanes + 1) break;
        }
    }
}

// One function with clones for both networks (see WINDOW_PASS_CLONES), each
// network inlined once, the last block of a row included.
WINDOW_PASS_CLONES void NetworkMedians(int r, uint8_t* out) {
    if (r == 2)
        NetworkRows<2>(out);
    else
        NetworkRows<3>(out);
}

// ---- 3 x 3: sorted columns, 32 pixels of a row at once ----

// The helpers take and give the 32-byte vectors by reference: clang rejects
// them by value between a clone with AVX and a helper without, inlined or not.
typedef uint8_t Wide __attribute__((vector_size(32)));
constexpr int kWide = 32;
__attribute__((always_inline)) inline void WideMin(Wide& to, const Wide& a, const Wide& b) { to = a < b ? a : b; }
__attribute__((always_inline)) inline void WideMax(Wide& to, const Wide& a, const Wide& b) { to = a < b ? b : a; }

// The middle one of a, b and c.
__attribute__((always_inline)) inline void Middle(Wide& to, const Wide& a, const Wide& b, const Wide& c) {
    Wide low, high;
    WideMax(high, a, b);
    WideMin(high, high, c);
    WideMin(low, a, b);
    WideMax(to, low, high);
}

// With each column of the window sorted, the median is the middle one of the
// largest of the smallest, the middle of the middles and the smallest of the
// largest.
WINDOW_PASS_CLONES void Medians3x3(uint8_t* out) {
    constexpr int last_x = kGreyWidth - 2;
    for (int y = 1; y <= kGreyHeight - 2; ++y) {
        for (int x0 = 1;; x0 += kWide) {
            // The last block overlaps the one before: the same medians again.
            if (x0 + kWide - 1 > last_x) x0 = last_x - kWide + 1;
            Wide low[3], middle[3], high[3];
            for (int dx = -1; dx <= 1; ++dx) {
                Wide a, b, c;
                std::memcpy(&a, GreyRows + RowIndex(x0 + dx, y - 1), kWide);
                std::memcpy(&b, GreyRows + RowIndex(x0 + dx, y), kWide);
                std::memcpy(&c, GreyRows + RowIndex(x0 + dx, y + 1), kWide);
                Wide ab_low, ab_high, ab_high_c_low;
                WideMin(ab_low, a, b);
                WideMax(ab_high, a, b);
                WideMin(low[dx + 1], ab_low, c);
                WideMax(high[dx + 1], ab_high, c);
                WideMin(ab_high_c_low, ab_high, c);
                WideMax(middle[dx + 1], ab_low, ab_high_c_low);
            }
            Wide largest_low, middle_middle, smallest_high, result;
            WideMin(smallest_high, high[0], high[1]);
            WideMin(smallest_high, smallest_high, high[2]);
            Middle(middle_middle, middle[0], middle[1], middle[2]);
            WideMax(largest_low, low[0], low[1]);
            WideMax(largest_low, largest_low, low[2]);
            Middle(result, largest_low, middle_middle, smallest_high);
            std::memcpy(out + RowIndex(x0, y), &result, kWide);
            if (x0 == last_x - kWide + 1) break;
        }
    }
}

}  // namespace

void SmallWindowMedians(int r, uint8_t* out) {
    if (r == 1)
        Medians3x3(out);
    else
        NetworkMedians(r, out);
}
