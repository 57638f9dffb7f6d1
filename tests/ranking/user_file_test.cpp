// SPDX-License-Identifier: MIT
// USER.DAT as the BBS may leave it while we read: shortened after the count
// was taken, or while the names are read back.

#include "ranking/user_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>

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

// A name read back from a file that the BBS shortens, before the pass takes
// its size or after: a record cut before is left out, and so is one whose
// name the file no longer holds.
struct ShortenedCase {
    friend void PrintTo(const ShortenedCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    off_t cutTo;         // bytes left, or -1 for none
    bool beforeTheSize;  // cut before the size is taken
    std::int32_t position;
    bool named;
};

class NameReadBack : public testing::TestWithParam<ShortenedCase> {};

TEST_P(NameReadBack, GivesTheNameOfARecordStillWhole) {
    const ShortenedCase& c = GetParam();
    LetteredBoard board;
    UserFile& users = board.users;
    if (c.cutTo >= 0 && c.beforeTheSize) board.cutTo(c.cutTo);
    startNameReadBack(users);
    if (c.cutTo >= 0 && !c.beforeTheSize) board.cutTo(c.cutTo);
    auto name = readUserNameAt(users, c.position);
    ASSERT_EQ(name.has_value(), c.named);
    // Without a NUL, the 35 characters an index record keeps.
    if (c.named) {
        EXPECT_EQ(std::string(name->begin(), name->end()), std::string(35, 'A'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shortened, NameReadBack,
    testing::Values(ShortenedCase{"Whole", -1, true, 2048, true},
                    ShortenedCase{"LastRecordCutByAByte", 3 * 1024 - 1, true, 2048, false},
                    ShortenedCase{"RecordBeforeTheCut", 3 * 1024 - 1, true, 1024, true},
                    ShortenedCase{"LastRecordGone", 2 * 1024, true, 2048, false},
                    ShortenedCase{"CutInsideTheNameMeanwhile", 2048 + 34, false, 2048, false},
                    ShortenedCase{"CutJustAfterTheNameMeanwhile", 2048 + 35, false, 2048, true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik
