// SPDX-License-Identifier: MIT
// USER.DAT as the BBS may leave it while we read: shortened after the count
// was taken, a positioned read that comes up short.

#include "ranking/user_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/listing.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

// USER.DAT of three records that are 0x41 throughout, so that stale bytes
// show, open in a board directory of its own.
struct LetteredBoard {
    test::TempDir dir;
    UserFile users;
    LetteredBoard() {
        test::writeFile(dir.file("USER.DAT"), std::string(3 * 1024, 'A'));
        openUserFile(users, test::openDirectory(dir.path));
    }
    void cutTo(off_t bytes) const { ASSERT_EQ(::truncate(dir.file("USER.DAT").c_str(), bytes), 0); }
};

TEST(UserFile, AFileCutShortAfterTheCountEndsThePassAtTheLastWholeRecord) {
    LetteredBoard board;
    UserFile& users = board.users;
    ASSERT_EQ(userRecordCount(users), 3u);
    // The BBS packs its file to two and a half records.
    board.cutTo(2560);
    rewindUserFile(users);
    unsigned delivered = 0;
    while (nextUserRecord(users)) ++delivered;
    EXPECT_EQ(delivered, 2u);
}

TEST(UserFile, APositionedReadThatComesUpShortGivesNoRecord) {
    LetteredBoard board;
    UserFile& users = board.users;
    auto whole = readUserRecordAt(users, 2048);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes[1023], 'A');
    // One byte short of the last record.
    board.cutTo(3 * 1024 - 1);
    EXPECT_FALSE(readUserRecordAt(users, 2048));
    EXPECT_TRUE(readUserRecordAt(users, 1024));
}

}  // namespace
}  // namespace brennik
