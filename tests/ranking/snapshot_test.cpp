// SPDX-License-Identifier: MIT
// Users as the history knows them: by name, without regard to the case of
// ASCII letters, as much of it as an index record keeps, found through a
// hash of the names; what a period counts of each; and today's snapshot as
// a run's passes take it.

#include "ranking/snapshot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/test_support.hpp"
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

// What the period counts of each of today's users, by place.
std::vector<std::optional<std::uint32_t>> callsCounted(const PeriodBase& base) {
    std::vector<std::optional<std::uint32_t>> counts;
    for (std::size_t at = 0; at < base.today.users.size(); ++at)
        counts.push_back(periodCount(base, at, Category::Callers));
    return counts;
}

// A period counts what a user's total grew by since its start, the whole
// total of a user who joined since (BOB, in the record of a DAVE who had
// called more) or whose total was reset (CAROL); the standings of the
// period before count only its own users, to its end.
TEST(PeriodCounts, AreTheGrowthOfEachUserOfTheSnapshot) {
    using Counts = std::vector<std::optional<std::uint32_t>>;
    PeriodBase base;
    base.today = byRecord({totals("ALICE", 10), totals("BOB", 10), totals("CAROL", 3)});
    base.from = totalsByRecord(base.today, byRecord({totals("ALICE", 4), totals("DAVE", 11), totals("CAROL", 5)}));
    EXPECT_EQ(callsCounted(base), (Counts{6u, 10u, 3u}));
    base.to = base.from;
    EXPECT_EQ(callsCounted(base), (Counts{std::nullopt, std::nullopt, std::nullopt}));
    base.to = totalsByRecord(base.today, byRecord({totals("ALICE", 7), totals("DAVE", 11), totals("CAROL", 5)}));
    EXPECT_EQ(callsCounted(base), (Counts{3u, std::nullopt, std::nullopt}));
}

// Today's snapshot as a run's passes take it, from one read of USER.DAT:
// each record's name as the record holds it (its first 35 bytes, each letter
// in its own case, whatever the key holds), and whether its user may be
// listed by the run's settings.
TEST(TodaysSnapshot, HoldsEachRecordsOwnNameAndWhetherItsUserMayBeListed) {
    const std::string longName = "abcdefghijKLMNOPQRSTuvwxyz0123456789-too-long";
    const std::vector<tools::UserSpec> users = {
        {"The SysOp", 5, 0xD0, 0, 0, 0, 0},   {"alice Smith", 5, 0x50, 0, 0, 0, 0},
        {longName, 5, 0x50, 0, 0, 0, 0},      {"J\x81rgen von Stein", 5, 0x50, 0, 0, 0, 0},
        {"", 5, 0x50, 0, 0, 0, 0},            {"Erin", 5, 0x50, 0x1000, 0, 0, 0},
        {"dave", 5, 0x40, 0, 0, 0, 0},        {"Zed Z.", 0, 0x50, 0, 0, 0, 0},
    };
    test::TempDir dir;
    test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
    UserFile file;
    openUserFile(file, test::openDirectory(dir.path));
    for (bool withSysop : {false, true}) {
        RunSettings settings;
        settings.includeSysop = withSysop;
        PeriodBase base;
        base.today = takeSnapshot(file, settings, base.facts);
        ASSERT_EQ(base.today.users.size(), users.size());
        ASSERT_EQ(base.facts.size(), users.size());
        std::vector<bool> listable;
        std::vector<std::string> names;
        for (std::size_t at = 0; at < users.size(); ++at) {
            listable.push_back(base.facts[at].listable);
            std::array<std::uint8_t, IndexRecord::kNameWidth> name{};
            std::size_t length = snapshotName(base, at, name);
            names.emplace_back(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
        }
        EXPECT_EQ(listable, (std::vector<bool>{withSysop, true, true, true, true, false, false, true}));
        EXPECT_EQ(names, (std::vector<std::string>{"The SysOp", "alice Smith", longName.substr(0, 35),
                                                   "J\x81rgen von Stein", "", "Erin", "dave", "Zed Z."}));
        EXPECT_EQ(base.today.users[1].name, keyOf("ALICE SMITH"));
    }
}

// Every byte but the NUL, at every place a key holds: in the key, only the
// ASCII letters in lower case are turned to upper case; the name the passes
// take from the snapshot is the record's own.
TEST(TodaysSnapshot, KeepsEveryByteOfANameAtEveryPlaceAKeyHolds) {
    std::vector<tools::UserSpec> users;
    for (int byte = 1; byte < 256; ++byte)
        users.push_back({std::string(IndexRecord::kNameWidth, static_cast<char>(byte)), 1, 0x50, 0, 0, 0, 0});
    test::TempDir dir;
    test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
    UserFile file;
    openUserFile(file, test::openDirectory(dir.path));
    PeriodBase base;
    base.today = takeSnapshot(file, RunSettings{}, base.facts);
    ASSERT_EQ(base.today.users.size(), users.size());
    for (std::size_t at = 0; at < users.size(); ++at) {
        const char byte = users[at].name[0];
        const char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
        EXPECT_EQ(textOf(base.today.users[at].name), std::string(IndexRecord::kNameWidth, upper)) << at + 1;
        std::array<std::uint8_t, IndexRecord::kNameWidth> name{};
        ASSERT_EQ(snapshotName(base, at, name), IndexRecord::kNameWidth) << at + 1;
        EXPECT_EQ(std::string(name.begin(), name.end()), users[at].name) << at + 1;
    }
}

}  // namespace
}  // namespace brennik
