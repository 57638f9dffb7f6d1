// SPDX-License-Identifier: MIT
// The rank rule of every published ranking: equal counts share the rank of
// the first of them, and the next count takes its place in the list; a
// count that cannot be told shares no rank.

#include <gtest/gtest.h>

#include <ostream>

#include "bulletin/rankings_json.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

struct RankCase : test::NamedCase {
    std::vector<std::optional<std::uint64_t>> counts;  // best first
    std::vector<unsigned> ranks;
};

class RankRule : public testing::TestWithParam<RankCase> {};

TEST_P(RankRule, GivesEqualCountsOneRank) {
    RankCounter counter;
    std::vector<unsigned> ranks;
    for (const std::optional<std::uint64_t>& count : GetParam().counts) ranks.push_back(nextRank(counter, count));
    EXPECT_EQ(ranks, GetParam().ranks);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RankRule,
    testing::Values(RankCase{"AllDifferent", {9, 7, 3}, {1, 2, 3}},
                    RankCase{"ATieAtTheTop", {9, 9, 7}, {1, 1, 3}},
                    RankCase{"ATieOfThreeThenMore", {9, 7, 7, 7, 2, 2}, {1, 2, 2, 2, 5, 5}},
                    RankCase{"AllEqual", {0, 0, 0}, {1, 1, 1}},
                    // A bulletin edited by hand may list a larger count
                    // after a smaller: only equal counts share a rank.
                    RankCase{"ALargerCountAfterASmaller", {3, 9, 9, 2}, {1, 2, 2, 4}},
                    RankCase{"CountsThatCannotBeToldShareNothing",
                             {9, std::nullopt, std::nullopt, 9, 9},
                             {1, 2, 3, 4, 4}}),
    test::caseName);

}  // namespace
}  // namespace brennik
