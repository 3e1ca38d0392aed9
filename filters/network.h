// Rank selection networks for small windows, built at compile time. The inputs
// are runs of values each already sorted (single values for a window from
// scratch), each run on its own block of wires padded with the largest value,
// the blocks a power of two long; the odd-even merge sort of all the wires then
// goes on from the stage that merges those blocks, cut down to the min and max
// operations that feed the wanted outputs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

struct NetworkOp {
    uint16_t dst = 0, a = 0, b = 0;
    bool is_max = false;
};

// kMaxOps: at least the comparator count of the sorting network.
template <int kInputs, int kOutputs, int kMaxOps>
struct RankNetwork {
    std::array<NetworkOp, 2 * kMaxOps> ops{};
    int op_count = 0;
    int value_count = 0;                  // values 0 .. kInputs - 1 are the inputs
    std::array<uint16_t, kOutputs> outputs{};  // the values of the wanted ranks, lowest first
};

constexpr int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Comparators of the odd-even merge sort of `wires` wires from the stage that
// merges sorted blocks of first_block wires, calling on(i, j) with the smaller
// value going to wire i.
template <class On>
constexpr void ForEachMergeComparator(int wires, int first_block, On on) {
    for (int p = first_block; p < wires; p *= 2)
        for (int k = p; k >= 1; k /= 2)
            for (int j = k % p; j + k < wires; j += 2 * k)
                for (int i = 0; i < k && i + j + k < wires; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) on(i + j, i + j + k);
}

constexpr int MergeComparatorCount(int wires, int first_block) {
    int count = 0;
    ForEachMergeComparator(wires, first_block, [&](int, int) { ++count; });
    return count;
}

// The network giving ranks first_rank .. first_rank + kOutputs - 1 of the
// inputs, taken as runs[0] sorted values, then runs[1] sorted values, and so on.
template <int kInputs, int kOutputs, int kMaxOps, size_t kRuns>
constexpr RankNetwork<kInputs, kOutputs, kMaxOps> BuildRankNetwork(const std::array<int, kRuns>& runs,
                                                                  int first_rank) {
    constexpr int kMaxWires = 256;
    constexpr uint16_t kTop = 0xFFFF;  // a wire known to hold the largest value
    int run_wires = 1;
    for (int length : runs) run_wires = std::max(run_wires, NextPowerOfTwo(length));
    const int wires = NextPowerOfTwo(static_cast<int>(kRuns) * run_wires);
    std::array<uint16_t, kMaxWires> wire{};
    for (int w = 0; w < wires; ++w) wire[w] = kTop;
    uint16_t next = 0;
    for (size_t c = 0; c < kRuns; ++c)
        for (int k = 0; k < runs[c]; ++k) wire[static_cast<int>(c) * run_wires + k] = next++;
    std::array<NetworkOp, 2 * kMaxOps> all{};
    int all_count = 0;
    ForEachMergeComparator(wires, run_wires, [&](int i, int j) {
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
    // Keep only what the wanted outputs depend on.
    std::array<bool, 2 * kMaxOps + kInputs + 1> live{};
    for (int o = 0; o < kOutputs; ++o) live[wire[first_rank + o]] = true;
    for (int o = all_count - 1; o >= 0; --o) {
        if (!live[all[o].dst]) continue;
        live[all[o].a] = true;
        live[all[o].b] = true;
    }
    RankNetwork<kInputs, kOutputs, kMaxOps> net;
    for (int o = 0; o < all_count; ++o)
        if (live[all[o].dst]) net.ops[net.op_count++] = all[o];
    // Values into a few reused slots: a slot is free again after the last op
    // that reads its value, which keeps the evaluation small for the compiler.
    // Outputs are never read, so their slots are never given back.
    std::array<int, 2 * kMaxOps + kInputs + 1> last_read{};
    for (auto& l : last_read) l = -1;
    for (int o = 0; o < net.op_count; ++o) {
        last_read[net.ops[o].a] = o;
        last_read[net.ops[o].b] = o;
    }
    for (int o = 0; o < kOutputs; ++o) last_read[wire[first_rank + o]] = -1;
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
    for (int o = 0; o < kOutputs; ++o) net.outputs[o] = slot[wire[first_rank + o]];
    return net;
}

// Ranks kFirstRank .. kLastRank of sorted runs of the given lengths.
template <int kFirstRank, int kLastRank, int... kRuns>
struct MergeSelection {
    static constexpr int kInputs = (kRuns + ...);
    static constexpr int kFirst = kFirstRank;
    static constexpr int kOutputs = kLastRank - kFirstRank + 1;
    static constexpr std::array<int, sizeof...(kRuns)> kRunLengths{kRuns...};
    static constexpr int kRunWires = NextPowerOfTwo(std::max({kRuns...}));
    static constexpr int kWires = NextPowerOfTwo(static_cast<int>(sizeof...(kRuns)) * kRunWires);
    static constexpr int kComparators = MergeComparatorCount(kWires, kRunWires);
    static constexpr auto kNet = BuildRankNetwork<kInputs, kOutputs, kComparators>(kRunLengths, kFirstRank);
};

// The median of kInputs values from scratch: the general network, every run
// a single value.
template <int kInputs, int kMaxOps>
constexpr RankNetwork<kInputs, 1, kMaxOps> BuildMedianNetwork() {
    std::array<int, kInputs> runs{};
    for (int& length : runs) length = 1;
    return BuildRankNetwork<kInputs, 1, kMaxOps>(runs, (kInputs - 1) / 2);
}
