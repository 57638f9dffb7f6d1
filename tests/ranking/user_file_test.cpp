// USER.DAT as the BBS may leave it while we read: shortened after the count
// was taken, a positioned read that comes up short.

#include "ranking/user_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/listing.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

// Records that are 0x41 throughout, so that stale bytes show.
std::string lettered(std::size_t records) { return std::string(records * 1024, 'A'); }

TEST(UserFile, AFileCutShortAfterTheCountEndsThePassAtTheLastWholeRecord) {
    test::TempDir dir;
    test::writeFile(dir.file("USER.DAT"), lettered(3));
    test::CurrentDirectory here(dir.path);
    UserFile users;
    openUserFile(users);
    ASSERT_EQ(userRecordCount(users), 3u);
    // The BBS packs its file to two and a half records.
    ASSERT_EQ(::truncate("USER.DAT", 2560), 0);
    rewindUserFile(users);
    unsigned delivered = 0;
    while (nextUserRecord(users)) ++delivered;
    EXPECT_EQ(delivered, 2u);
}

TEST(UserFile, APositionedReadThatComesUpShortReadsTheMissingBytesAsZeros) {
    test::TempDir dir;
    test::writeFile(dir.file("USER.DAT"), lettered(3));
    test::CurrentDirectory here(dir.path);
    UserFile users;
    openUserFile(users);
    UserRecord whole = readUserRecordAt(users, 0);
    EXPECT_EQ(whole.bytes[1023], 'A');
    ASSERT_EQ(::truncate("USER.DAT", 2048 + 100), 0);
    UserRecord cut = readUserRecordAt(users, 2048);
    EXPECT_EQ(cut.bytes[99], 'A');
    for (std::size_t i = 100; i < 1024; ++i) ASSERT_EQ(cut.bytes[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace brennik
