// The rank networks of the small windows on single values: each merge of
// sorted runs against a plain sort of the same values, and the chain of merges
// that gives a 5 x 5, 7 x 7 or 9 x 9 median against a count of the window's
// values, on random values with many ties.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "filters/network.h"
#include "tests/support/oracles.h"

namespace {

using Values = std::vector<uint8_t>;

// The outputs of S for the runs given one after the other.
template <class S>
Values Select(const std::vector<Values>& runs) {
    // The slots start with the runs laid end to end, and the network's ops then work on slot
    // numbers. The order of the runs therefore matters: the first run takes the lowest slots.
    constexpr const auto& net = S::kNet;
    Values v;
    for (const Values& run : runs) v.insert(v.end(), run.begin(), run.end());
    // A run list that doesn't fill the network's inputs exactly would shift later values into the
    // wrong slots.
    EXPECT_EQ(v.size(), static_cast<size_t>(S::kInputs));
    // Ops may name slots beyond the inputs, so the vector grows to value_count before the first of
    // them runs.
    v.resize(static_cast<size_t>(net.value_count));
    for (int o = 0; o < net.op_count; ++o) {
        const NetworkOp& op = net.ops[static_cast<size_t>(o)];
        // Ops run strictly in list order, since one may read a slot that an earlier one wrote.
        v[op.dst] = op.is_max ? std::max(v[op.a], v[op.b]) : std::min(v[op.a], v[op.b]);
    }
    Values out;
    for (uint16_t slot : net.outputs) out.push_back(v[slot]);
    return out;
}

Values Random(std::mt19937& gen, int count, int top) {
    Values values(static_cast<size_t>(count));
    // The modulus is top + 1 so that top itself can occur: 1 gives 0 or 1, and 255 gives the whole
    // byte range.
    for (uint8_t& value : values) value = static_cast<uint8_t>(gen() % static_cast<uint32_t>(top + 1));
    return values;
}

// Values up to 1, 3 and 255: mostly ties, some, and few.
constexpr int kTops[] = {1, 3, 255};

template <class S>
void ExpectRanksOfSortedRuns() {
    // The seed depends only on the selection, so a failure repeats with the same values on the
    // next run.
    std::mt19937 gen(S::kInputs * 7 + S::kFirst);
    for (int top : kTops)
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<Values> runs;
            Values all;
            for (int length : S::kRunLengths) {
                Values run = Random(gen, length, top);
                // A merge relies on each run being ascending; runs of length one meet this
                // whatever their values.
                std::sort(run.begin(), run.end());
                all.insert(all.end(), run.begin(), run.end());
                runs.push_back(run);
            }
            std::sort(all.begin(), all.end());
            // The expected outputs are consecutive ranks in ascending order, counted from 0.
            // MergeSelection<7, 12, 10, 10> must give ranks 7 to 12 of its 20 inputs, six values.
            const Values want(all.begin() + S::kFirst, all.begin() + S::kFirst + S::kOutputs);
            ASSERT_EQ(Select<S>(runs), want) << S::kInputs << " inputs from rank " << S::kFirst << ", top " << top;
        }
}

TEST(RankNetworks, MergesOfSortedRunsGiveTheirRanks) {
    ExpectRanksOfSortedRuns<MergeSelection<0, 3, 1, 1, 1, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 4, 4, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 4, 1, 1, 1, 1, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 9, 5, 5>>();
    ExpectRanksOfSortedRuns<MergeSelection<7, 12, 10, 10>>();
    ExpectRanksOfSortedRuns<MergeSelection<5, 5, 6, 5>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 5, 1, 1, 1, 1, 1, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 6, 6, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 6, 1, 1, 1, 1, 1, 1, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 13, 7, 7>>();
    ExpectRanksOfSortedRuns<MergeSelection<3, 24, 14, 14>>();
    ExpectRanksOfSortedRuns<MergeSelection<14, 21, 22, 14>>();
    ExpectRanksOfSortedRuns<MergeSelection<7, 7, 8, 7>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 7, 1, 1, 1, 1, 1, 1, 1, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 8, 8, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 17, 9, 9>>();
    ExpectRanksOfSortedRuns<MergeSelection<0, 35, 18, 18>>();
    ExpectRanksOfSortedRuns<MergeSelection<31, 40, 36, 36>>();
    ExpectRanksOfSortedRuns<MergeSelection<9, 9, 10, 9>>();
    // Runs of unequal lengths in either order, and three runs.
    ExpectRanksOfSortedRuns<MergeSelection<0, 8, 3, 6>>();
    ExpectRanksOfSortedRuns<MergeSelection<2, 10, 6, 3, 4>>();
}

TEST(RankNetworks, MediansFromScratch) {
    std::mt19937 gen(5);
    // The two networks have different types, because the input count is a template argument; each
    // comparator count is worked out from the power of two just above it, 32 for 25 and 64 for 49.
    constexpr auto net25 = BuildMedianNetwork<25, MergeComparatorCount(32, 1)>();
    constexpr auto net49 = BuildMedianNetwork<49, MergeComparatorCount(64, 1)>();
    for (int top : kTops)
        for (int trial = 0; trial < 300; ++trial) {
            for (int n : {25, 49}) {
                Values values = Random(gen, n, top);
                // The network works in a copy, so that values keeps its n inputs for the reference
                // median below.
                Values v(values);
                const auto run = [&](const auto& net) {
                    v.resize(static_cast<size_t>(net.value_count));
                    for (int o = 0; o < net.op_count; ++o) {
                        const NetworkOp& op = net.ops[static_cast<size_t>(o)];
                        v[op.dst] = op.is_max ? std::max(v[op.a], v[op.b]) : std::min(v[op.a], v[op.b]);
                    }
                    return v[net.outputs[0]];
                };
                const uint8_t got = n == 25 ? run(net25) : run(net49);
                // Rank n / 2 has as many values below it as above: 12 for 25 values, 24 for 49.
                std::nth_element(values.begin(), values.begin() + n / 2, values.end());
                ASSERT_EQ(got, values[static_cast<size_t>(n / 2)]) << n << " values, top " << top;
            }
        }
}

// A window's columns, each sorted by the column network.
template <class Column>
std::vector<Values> SortedColumns(std::mt19937& gen, int side, int top, Values& all) {
    // Columns come back sorted, while their unsorted values are appended to all, from which the
    // caller takes the reference median. The caller passes all in empty, once per window.
    std::vector<Values> columns;
    for (int c = 0; c < side; ++c) {
        const Values column = Random(gen, side, top);
        all.insert(all.end(), column.begin(), column.end());
        std::vector<Values> singles;
        // Each value goes in as a run of its own, so the column network receives unsorted input
        // and does the whole sort.
        for (uint8_t value : column) singles.push_back({value});
        columns.push_back(Select<Column>(singles));
    }
    return columns;
}

uint8_t Median(const Values& all) {
    std::array<int, 256> count{};
    for (uint8_t v : all) ++count[v];
    // The rank is the number of values below the middle: (25 - 1) / 2 = 12 for a 5 x 5 window.
    return vgalab_test::MedianOfCounts(count, static_cast<int>(all.size() - 1) / 2);
}

// The stages as the 5 x 5, 7 x 7 and 9 x 9 windows chain them, each kept range
// standing for the whole run less its lowest values.
TEST(RankNetworks, ChainedMergesGiveTheWindowMedian) {
    std::mt19937 gen(11);
    for (int top : kTops)
        for (int trial = 0; trial < 1000; ++trial) {
            Values all5;
            const std::vector<Values> c5 = SortedColumns<MergeSelection<0, 4, 1, 1, 1, 1, 1>>(gen, 5, top, all5);
            using Pair5 = MergeSelection<0, 9, 5, 5>;
            // The median is rank 12 of 25. With 5 values still to come, it can only be among ranks
            // 12 - 5 = 7 to 12 of these 20, so six values go on.
            const Values quad5 = Select<MergeSelection<7, 12, 10, 10>>(
                {Select<Pair5>({c5[0], c5[1]}), Select<Pair5>({c5[2], c5[3]})});
            // Seven low values were dropped, so rank 12 of the window is rank 12 - 7 = 5 of the
            // eleven left.
            const Values median5 = Select<MergeSelection<5, 5, 6, 5>>({quad5, c5[4]});
            // Braces make a vector of one element; parentheses would make a vector of that length.
            ASSERT_EQ(median5, Values{Median(all5)}) << "top " << top;

            Values all7;
            const std::vector<Values> c7 =
                SortedColumns<MergeSelection<0, 6, 1, 1, 1, 1, 1, 1, 1>>(gen, 7, top, all7);
            using Pair7 = MergeSelection<0, 13, 7, 7>;
            // The median is rank 24 of 49 and 21 values are still out, so ranks 24 - 21 = 3 to 24
            // are kept.
            const Values quad7 = Select<MergeSelection<3, 24, 14, 14>>(
                {Select<Pair7>({c7[0], c7[1]}), Select<Pair7>({c7[2], c7[3]})});
            // Of the 42 values merged so far, ranks 24 - 7 = 17 to 24 can still matter. Three were
            // dropped before, which makes them ranks 14 to 21 here.
            const Values six7 = Select<MergeSelection<14, 21, 22, 14>>({quad7, Select<Pair7>({c7[4], c7[5]})});
            const Values median7 = Select<MergeSelection<7, 7, 8, 7>>({six7, c7[6]});
            ASSERT_EQ(median7, Values{Median(all7)}) << "top " << top;

            Values all9;
            const std::vector<Values> c9 =
                SortedColumns<MergeSelection<0, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1>>(gen, 9, top, all9);
            using Pair9 = MergeSelection<0, 17, 9, 9>;
            using Quad9 = MergeSelection<0, 35, 18, 18>;
            // Both halves keep all 36 values, as 45 others could still move the median, rank 40 of
            // 81, to any place among them. Once 72 are merged only 9 remain, so ranks 31 to 40
            // suffice.
            const Values eight9 = Select<MergeSelection<31, 40, 36, 36>>(
                {Select<Quad9>({Select<Pair9>({c9[0], c9[1]}), Select<Pair9>({c9[2], c9[3]})}),
                 Select<Quad9>({Select<Pair9>({c9[4], c9[5]}), Select<Pair9>({c9[6], c9[7]})})});
            // Rank 40 less the 31 dropped values is rank 9 of these 19.
            const Values median9 = Select<MergeSelection<9, 9, 10, 9>>({eight9, c9[8]});
            ASSERT_EQ(median9, Values{Median(all9)}) << "top " << top;
        }
}

}  // namespace
