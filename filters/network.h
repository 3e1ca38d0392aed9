// Median selection networks for small windows, built at compile time: a
// sorting network for the next power of two above the window's pixel count,
// the extra inputs standing for the largest value, cut down to the min and max
// operations that feed the middle output.
#pragma once

#include <array>
#include <cstdint>

struct NetworkOp {
    uint16_t dst = 0, a = 0, b = 0;
    bool is_max = false;
};

// kMaxOps: at least the comparator count of the sorting network.
template <int kInputs, int kMaxOps>
struct MedianNetwork {
    std::array<NetworkOp, 2 * kMaxOps> ops{};
    int op_count = 0;
    int value_count = 0;  // values 0 .. kInputs - 1 are the inputs
    uint16_t median = 0;
};

constexpr int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Comparators of the odd-even merge sort of p wires, calling on(i, j) with the
// smaller value going to wire i.
template <class On>
constexpr void ForEachMergeComparator(int wires, On on) {
    for (int p = 1; p < wires; p *= 2)
        for (int k = p; k >= 1; k /= 2)
            for (int j = k % p; j + k < wires; j += 2 * k)
                for (int i = 0; i < k && i + j + k < wires; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) on(i + j, i + j + k);
}

template <int kInputs, int kMaxOps>
constexpr MedianNetwork<kInputs, kMaxOps> BuildMedianNetwork() {
    constexpr int kWires = NextPowerOfTwo(kInputs);
    constexpr uint16_t kTop = 0xFFFF;  // a wire known to hold the largest value
    std::array<uint16_t, kWires> wire{};
    for (int w = 0; w < kWires; ++w) wire[w] = w < kInputs ? static_cast<uint16_t>(w) : kTop;
    std::array<NetworkOp, 2 * kMaxOps> all{};
    int all_count = 0;
    uint16_t next = kInputs;
    ForEachMergeComparator(kWires, [&](int i, int j) {
        if (wire[j] == kTop) return;  // min(v, top) = v stays below
        if (wire[i] == kTop) {
            wire[i] = wire[j];
            wire[j] = kTop;
            return;
        }
        const uint16_t lo = next++, hi = next++;
        all[all_count++] = {lo, wire[i], wire[j], false};
        all[all_count++] = {hi, wire[i], wire[j], true};
        wire[i] = lo;
        wire[j] = hi;
    });
    // Keep only what the middle output depends on.
    std::array<bool, 2 * kMaxOps + kInputs + 1> live{};
    const uint16_t median = wire[(kInputs - 1) / 2];
    live[median] = true;
    for (int o = all_count - 1; o >= 0; --o) {
        if (!live[all[o].dst]) continue;
        live[all[o].a] = true;
        live[all[o].b] = true;
    }
    MedianNetwork<kInputs, kMaxOps> net;
    for (int o = 0; o < all_count; ++o)
        if (live[all[o].dst]) net.ops[net.op_count++] = all[o];
    // Values into a few reused slots: a slot is free again after the last op
    // that reads its value, which keeps the evaluation small for the compiler.
    std::array<int, 2 * kMaxOps + kInputs + 1> last_read{};
    for (auto& l : last_read) l = -1;
    for (int o = 0; o < net.op_count; ++o) {
        last_read[net.ops[o].a] = o;
        last_read[net.ops[o].b] = o;
    }
    std::array<uint16_t, 2 * kMaxOps + kInputs + 1> slot{};
    std::array<uint16_t, 2 * kMaxOps + kInputs + 1> free_slots{};
    int free_count = 0;
    int slots = kInputs;
    for (int w = 0; w < kInputs; ++w) slot[w] = static_cast<uint16_t>(w);
    for (int o = 0; o < net.op_count; ++o) {
        NetworkOp& op = net.ops[o];
        const uint16_t a = op.a, b = op.b;
        op.a = slot[a];
        op.b = slot[b];
        if (last_read[a] == o) free_slots[free_count++] = slot[a];
        if (last_read[b] == o && b != a) free_slots[free_count++] = slot[b];
        slot[op.dst] = free_count > 0 ? free_slots[--free_count] : static_cast<uint16_t>(slots++);
        op.dst = slot[op.dst];
    }
    net.value_count = slots;
    net.median = slot[median];
    return net;
}
