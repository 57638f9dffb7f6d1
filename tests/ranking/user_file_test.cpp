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
        test::CurrentDirectory here(dir.path);
        openUserFile(users);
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

TEST(UserFile, APositionedReadThatComesUpShortReadsTheMissingBytesAsZeros) {
    LetteredBoard board;
    UserFile& users = board.users;
    UserRecord whole = readUserRecordAt(users, 0);
    EXPECT_EQ(whole.bytes[1023], 'A');
    board.cutTo(2048 + 100);
    UserRecord cut = readUserRecordAt(users, 2048);
    EXPECT_EQ(cut.bytes[99], 'A');
    for (std::size_t i = 100; i < 1024; ++i) ASSERT_EQ(cut.bytes[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace brennik
