// SPDX-License-Identifier: MIT
// The candidate sort against the order it promises: count descending, file
// order among equal counts.

#include "ranking/candidate_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

namespace brennik {
namespace {

// Builds a table of pseudo-random keys, sorts one copy with std::stable_sort as the reference and
// the other with sortCandidates, and compares them entry by entry. Positions rise from the start,
// so a stable sort by key alone already leaves equal keys in file order. A small fixed table at
// the end shows the same order by hand.
struct SortCase {
    const char* name;
    std::size_t count;
    std::uint32_t distinctKeys;  // keys drawn from 0 .. distinctKeys-1,
    std::uint32_t multiplier;    // then multiplied by this
    friend void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
};

class CandidateSort : public testing::TestWithParam<SortCase> {};

TEST_P(CandidateSort, OrdersByCountThenFileOrder) {
    // Seeded with the row's count, so a failing row fails again with the same keys.
    std::mt19937 random(GetParam().count);
    std::vector<RankEntry> entries;
    for (std::size_t i = 0; i < GetParam().count; ++i) {
        // Works from left to right, remainder first: a draw of 300 with 256 keys and multiplier
        // 65536 gives 44 * 65536, a key whose only non-zero byte is the third.
        auto key = static_cast<std::uint32_t>(random() % GetParam().distinctKeys * GetParam().multiplier);
        entries.push_back(RankEntry{key, static_cast<std::int32_t>(i * 1024)});
    }
    std::vector<RankEntry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [](const RankEntry& a, const RankEntry& b) {
        return a.key > b.key;
    });
    sortCandidates(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].key, expected[i].key) << "at " << i;
        ASSERT_EQ(entries[i].position, expected[i].position) << "at " << i;
    }
}

// The byte rows leave the other bytes of the key zero; AllEqual has the single key 0, so only file
// order is left to check.
INSTANTIATE_TEST_SUITE_P(Tables, CandidateSort,
                         testing::Values(SortCase{"Empty", 0, 10, 1}, SortCase{"One", 1, 10, 1}, SortCase{"Small", 20, 5, 1},
                                         SortCase{"AllEqual", 500, 1, 1}, SortCase{"FewKeysFarApart", 3000, 7, 9000},
                                         SortCase{"ManyKeys", 10922, 65536, 1}, SortCase{"TwoKeys", 10922, 2, 1},
                                         SortCase{"LowByteOnly", 4000, 256, 1},
                                         SortCase{"HighByteOnly", 4000, 256, 256},
                                         SortCase{"KTotalsOfAllSizes", 10922, 2147483647, 1},
                                         SortCase{"ThirdByteOnly", 4000, 256, 65536},
                                         SortCase{"TopByteOnly", 4000, 128, 16777216}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CandidateSortExample, CountsFiveNineFiveTwelve) {
    std::vector<RankEntry> entries = {{5, 0}, {9, 1024}, {5, 2048}, {12, 3072}};
    sortCandidates(entries);
    std::vector<std::pair<int, int>> order;
    for (const RankEntry& e : entries) {
        int key = static_cast<int>(e.key), position = e.position;
        order.push_back({key, position});
    }
    // The two fives keep their order, position 0 before 2048.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{12, 3072}, {9, 1024}, {5, 0}, {5, 2048}}));
}

}  // namespace
}  // namespace brennik
