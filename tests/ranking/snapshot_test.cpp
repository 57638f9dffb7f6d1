// SPDX-License-Identifier: MIT
// Users as the history knows them: by name, without regard to the case of
// ASCII letters, as much of it as an index record keeps, found by halves.

#include "ranking/snapshot.hpp"

#include <gtest/gtest.h>

#include <string>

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

TEST(Snapshots, FindAUserByNameAndNoOneElse) {
    Snapshot users;
    for (const char* name : {"ALICE", "BOB", "CAROL", "DAVE"}) {
        UserTotals user;
        user.name = keyOf(name);
        user.calls = static_cast<std::uint16_t>(users.size() + 1);
        users.push_back(user);
    }
    for (std::uint16_t i = 0; i < users.size(); ++i) {
        const UserTotals* found = findUser(users, users[i].name);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->calls, i + 1);
    }
    for (const char* name : {"AARON", "BOBBY", "ZED", ""}) EXPECT_EQ(findUser(users, keyOf(name)), nullptr) << name;
    EXPECT_EQ(findUser(Snapshot{}, keyOf("ALICE")), nullptr);
}

}  // namespace
}  // namespace brennik
