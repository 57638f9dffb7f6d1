// SPDX-License-Identifier: MIT
// Users as the history knows them: by name, without regard to the case of
// ASCII letters, as much of it as an index record keeps, found through a
// hash of the names; and what a period counts of a record.

#include "ranking/snapshot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

NameKey keyOf(const std::string& name) {
    return nameKeyOf(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

std::string textOf(const NameKey& key) { return std::string(reinterpret_cast<const char*>(key.data())); }

TEST(NameKeys, AreTheNameInUpperCaseUpToItsNulAndItsThirtyFifthByte) {
    EXPECT_EQ(textOf(keyOf("J\x81rgen von Stein")), "J\x81RGEN VON STEIN");
    EXPECT_EQ(textOf(keyOf(std::string("ANNE\0TRAILING", 13))), "ANNE");
    // A name longer than an index record keeps: its first 35 bytes, and the
    // key still ends in a NUL.
    std::string longName(40, 'x');
    NameKey key = keyOf(longName);
    EXPECT_EQ(textOf(key), std::string(35, 'X'));
    EXPECT_EQ(key.back(), 0);
    EXPECT_EQ(keyOf("alice"), keyOf("ALICE"));
    EXPECT_NE(keyOf("ALICE"), keyOf("ALICE B"));
}

UserTotals totals(const std::string& name, std::uint16_t calls) {
    UserTotals user;
    user.name = keyOf(name);
    user.calls = calls;
    return user;
}

Snapshot byRecord(std::vector<UserTotals> users) { return Snapshot{true, std::move(users)}; }

TEST(Snapshots, FindAUserByNameTheFirstOfTwoAndNoOneElse) {
    Snapshot users = byRecord({totals("BOB", 1), totals("ALICE", 2), totals("CAROL", 3), totals("ALICE", 4)});
    NameIndex index = indexNames(users);
    EXPECT_EQ(findName(index, keyOf("BOB")), 0u);
    EXPECT_EQ(findName(index, keyOf("ALICE")), 1u);
    EXPECT_EQ(findName(index, keyOf("CAROL")), 2u);
    for (const char* name : {"AARON", "BOBBY", "ZED", ""}) EXPECT_EQ(findName(index, keyOf(name)), std::nullopt) << name;
    Snapshot none;
    EXPECT_EQ(findName(indexNames(none), keyOf("ALICE")), std::nullopt);
}

// Of a board of many users, every one found at its record.
TEST(Snapshots, FindEveryUserOfTheLargestBoard) {
    Snapshot users;
    for (unsigned i = 0; i < 65535; ++i) users.users.push_back(totals("U" + std::to_string(i), 1));
    NameIndex index = indexNames(users);
    for (std::uint32_t i = 0; i < users.users.size(); ++i) ASSERT_EQ(findName(index, users.users[i].name), i) << i;
}

// A user renamed since a day kept by name alone is not found at its record:
// there are no records to find it at.
TEST(Snapshots, MatchADayKeptByNameByNameAlone) {
    Snapshot now = byRecord({totals("A", 5), totals("NEW", 9)});
    Snapshot then{false, {totals("A", 1), totals("OLD", 2)}};
    EXPECT_EQ(matchUsers(now, then), (std::vector<std::int32_t>{0, -1}));
    then.byRecord = true;
    EXPECT_EQ(matchUsers(now, then), (std::vector<std::int32_t>{0, 1}));
}

// A record's count, as a pass reads it.
std::optional<std::uint32_t> countOf(const PeriodBase& base, std::uint32_t number, const std::string& name,
                                     std::uint16_t calls) {
    tools::UserRecordBytes bytes = tools::encodeUserRecord(tools::UserSpec{name, calls, 0x50, 0, 0, 0, 0});
    return periodCount(base, number, UserRecord{UserRecordSpan(bytes)}, Category::Callers);
}

// A record the BBS gave another name while the run went on is not the user
// its snapshot found there: it counts as a user of its own.
TEST(PeriodCounts, OfARecordRenamedWhileTheRunWentOnAreItsOwn) {
    PeriodBase base;
    base.today = byRecord({totals("ALICE", 10)});
    base.from = totalsByRecord(base.today, byRecord({totals("ALICE", 4)}));
    EXPECT_EQ(countOf(base, 1, "Alice", 10), 6u);
    EXPECT_EQ(countOf(base, 1, "ALICEB", 10), 10u);
    EXPECT_EQ(countOf(base, 1, "ALIC", 10), 10u);
    // The standings of a period before: only its own users.
    base.to = base.from;
    EXPECT_EQ(countOf(base, 1, "ALICE", 10), std::nullopt);
    base.to = totalsByRecord(base.today, byRecord({totals("ALICE", 7)}));
    EXPECT_EQ(countOf(base, 1, "ALICE", 10), 3u);
    EXPECT_EQ(countOf(base, 1, "BOB", 10), std::nullopt);
    EXPECT_EQ(countOf(base, 2, "ALICE", 10), std::nullopt);
}

// A name as long as a key keeps: its first 35 bytes are the name.
TEST(PeriodCounts, FindTheRecordOfTheLongestName) {
    std::string longName(40, 'x');
    PeriodBase base;
    base.today = byRecord({totals(std::string(35, 'X'), 10)});
    base.from = totalsByRecord(base.today, byRecord({totals(std::string(35, 'X'), 4)}));
    EXPECT_EQ(countOf(base, 1, longName, 10), 6u);
    EXPECT_EQ(countOf(base, 1, std::string(34, 'x'), 10), 10u);
}

}  // namespace
}  // namespace brennik
