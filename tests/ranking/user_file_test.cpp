// SPDX-License-Identifier: MIT
// USER.DAT as the BBS may leave it while we read: shortened after the count
// was taken, or while the names are read back; and the names read back a
// block of records at a time.

#include "ranking/user_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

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

// The marks of the records a pass wants the names of, a record number each
// (the mark is what the read-back gives with each name).
std::vector<std::uint16_t> marksOf(std::uint32_t records, const std::vector<std::uint32_t>& wanted,
                                   std::uint16_t mark = 1) {
    std::vector<std::uint16_t> marks(records);
    for (std::uint32_t record : wanted) marks[record] = mark;
    return marks;
}

// Each name read back: the record's number, then the name.
std::vector<std::string> namesReadBack(UserFile& users) {
    std::vector<std::string> names;
    while (auto read = nextUserName(users))
        names.push_back(std::to_string(read->record) + " " + std::string(read->name.begin(), read->name.end()));
    return names;
}

// A name read back from a file that the BBS shortens, before the read-back
// takes its size or after: a record cut before is left out, and so is one
// whose name the file no longer holds.
struct ShortenedCase : test::NamedCase {
    off_t cutTo;         // bytes left, or -1 for none
    bool beforeTheSize;  // cut before the size is taken
    std::vector<std::string> named;
};

class NameReadBack : public testing::TestWithParam<ShortenedCase> {};

TEST_P(NameReadBack, GivesTheNamesOfTheRecordsStillWhole) {
    const ShortenedCase& c = GetParam();
    LetteredBoard board;
    UserFile& users = board.users;
    if (c.cutTo >= 0 && c.beforeTheSize) board.cutTo(c.cutTo);
    auto wanted = marksOf(3, {1, 2});
    startNameReadBack(users, wanted);
    if (c.cutTo >= 0 && !c.beforeTheSize) board.cutTo(c.cutTo);
    // Without a NUL, the 35 characters an index record keeps.
    EXPECT_EQ(namesReadBack(users), c.named);
}

const std::string k35 = std::string(35, 'A');

INSTANTIATE_TEST_SUITE_P(
    Shortened, NameReadBack,
    testing::Values(ShortenedCase{"Whole", -1, true, {"1 " + k35, "2 " + k35}},
                    ShortenedCase{"LastRecordCutByAByte", 3 * 1024 - 1, true, {"1 " + k35}},
                    ShortenedCase{"LastRecordGone", 2 * 1024, true, {"1 " + k35}},
                    ShortenedCase{"BothGone", 1024 + 35, true, {}},
                    ShortenedCase{"CutInsideTheLastNameMeanwhile", 2048 + 34, false, {"1 " + k35}},
                    ShortenedCase{"CutJustAfterTheLastNameMeanwhile", 2048 + 35, false, {"1 " + k35, "2 " + k35}},
                    ShortenedCase{"CutInsideTheFirstNameMeanwhile", 1024 + 34, false, {}}),
    test::caseName);

// A board of 300 records, each named by its number, read back in blocks of
// records: every name wanted comes once, in file order, from the record of
// that number, wherever the blocks begin and end; no other comes.
struct SpreadCase : test::NamedCase {
    std::vector<std::uint32_t> wanted;
};

class NamesInBlocks : public testing::TestWithParam<SpreadCase> {};

// USER.DAT of so many records, each named by its number, open in a board
// directory of its own.
struct NumberedBoard {
    test::TempDir dir;
    UserFile users;
    explicit NumberedBoard(std::uint32_t records) {
        std::string bytes;
        for (std::uint32_t record = 0; record < records; ++record) {
            std::string named = "USER " + std::to_string(record);
            // The name's NUL, then bytes that a name read too far would show.
            bytes += named + '\0' + std::string(1024 - named.size() - 1, 'Z');
        }
        test::writeFile(dir.file("USER.DAT"), bytes);
        openUserFile(users, test::openDirectory(dir.path));
    }
};

std::vector<std::string> numberedNames(const std::vector<std::uint32_t>& records) {
    std::vector<std::string> names;
    for (std::uint32_t record : records) names.push_back(std::to_string(record) + " USER " + std::to_string(record));
    return names;
}

TEST_P(NamesInBlocks, AreEachWantedRecordsOwnInFileOrder) {
    NumberedBoard board(300);
    startNameReadBack(board.users, marksOf(300, GetParam().wanted, 7));
    EXPECT_EQ(namesReadBack(board.users), numberedNames(GetParam().wanted));
    EXPECT_FALSE(nextUserName(board.users));
}

// A pass's read of the whole file takes the names along, each block's as it
// comes, with their marks; it reads every record as ever, and no name is left
// for a read of its own.
TEST_P(NamesInBlocks, ComeWithAPassesReadOfTheWholeFile) {
    NumberedBoard board(300);
    UserFile& users = board.users;
    ASSERT_EQ(userRecordCount(users), 300u);
    startNameReadBack(users, marksOf(300, GetParam().wanted, 7));
    rewindUserFile(users);
    std::vector<std::string> names;
    unsigned records = 0;
    while (auto record = nextUserRecord(users)) {
        ++records;
        while (auto read = nextNameInBlock(users)) {
            EXPECT_EQ(read->mark, 7u);
            names.push_back(std::to_string(read->record) + " " + std::string(read->name.begin(), read->name.end()));
        }
        std::string own = "USER " + std::to_string(records - 1) + '\0';
        EXPECT_EQ(std::string(record->bytes.begin(), record->bytes.begin() + static_cast<std::ptrdiff_t>(own.size())),
                  own);
    }
    EXPECT_EQ(records, 300u);
    EXPECT_EQ(names, numberedNames(GetParam().wanted));
    EXPECT_FALSE(nextUserName(users));
}

INSTANTIATE_TEST_SUITE_P(
    Spreads, NamesInBlocks,
    testing::Values(SpreadCase{"None", {}}, SpreadCase{"TheFirstAlone", {0}}, SpreadCase{"TheLastAlone", {299}},
                    SpreadCase{"ABlocksBothEnds", {0, 63}}, SpreadCase{"EitherSideOfABlocksEnd", {63, 64}},
                    SpreadCase{"EveryRecord", [] {
                                   std::vector<std::uint32_t> all(300);
                                   for (std::uint32_t i = 0; i < 300; ++i) all[i] = i;
                                   return all;
                               }()},
                    SpreadCase{"FarApart", {5, 70, 71, 200, 298}}),
    test::caseName);

// A file the BBS cuts after the read-back took its size, before the pass's
// read: the pass ends at the last whole record, the names its last block
// still holds whole come with it, and those past the cut are read for, and
// left out, as a read-back of their own would.
struct CutBeforeThePassCase : test::NamedCase {
    off_t cutTo;
    unsigned records;  // the pass delivers
    std::vector<std::uint32_t> named;
};

class NamesWithAPassOfACutFile : public testing::TestWithParam<CutBeforeThePassCase> {};

TEST_P(NamesWithAPassOfACutFile, AreThoseStillWhole) {
    const CutBeforeThePassCase& c = GetParam();
    NumberedBoard board(130);
    UserFile& users = board.users;
    ASSERT_EQ(userRecordCount(users), 130u);
    startNameReadBack(users, marksOf(130, {1, 63, 64, 100, 129}, 7));
    ASSERT_EQ(::truncate(board.dir.file("USER.DAT").c_str(), c.cutTo), 0);
    rewindUserFile(users);
    std::vector<std::string> names;
    unsigned records = 0;
    while (nextUserRecord(users)) {
        ++records;
        while (auto read = nextNameInBlock(users))
            names.push_back(std::to_string(read->record) + " " + std::string(read->name.begin(), read->name.end()));
    }
    for (const std::string& name : namesReadBack(users)) names.push_back(name);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(names, numberedNames(c.named));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, NamesWithAPassOfACutFile,
    testing::Values(CutBeforeThePassCase{"InsideTheSecondBlocksFirstName", 64 * 1024 + 20, 64, {1, 63}},
                    CutBeforeThePassCase{"JustPastTheSecondBlocksFirstName", 64 * 1024 + 35, 64, {1, 63, 64}},
                    CutBeforeThePassCase{"InsideARecordPastAWantedOne", 101 * 1024 + 500, 101, {1, 63, 64, 100}},
                    CutBeforeThePassCase{"InsideTheLastRecordsName", 129 * 1024 + 10, 129, {1, 63, 64, 100}},
                    CutBeforeThePassCase{"InsideTheLastRecordPastItsName", 129 * 1024 + 35, 129,
                                         {1, 63, 64, 100, 129}}),
    test::caseName);

// A read-back that gave a name of its own block before a pass's read took
// the buffer goes on with the rest read again, never with the pass's bytes
// where its block was.
TEST(UserFile, ANameReadBackAfterAPassTookTheBufferIsTheRecordsOwn) {
    NumberedBoard board(10);
    UserFile& users = board.users;
    ASSERT_EQ(userRecordCount(users), 10u);
    startNameReadBack(users, marksOf(10, {3, 6}, 7));
    auto first = nextUserName(users);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->record, 3u);
    rewindUserFile(users);
    while (nextUserRecord(users)) EXPECT_FALSE(nextNameInBlock(users));
    EXPECT_EQ(namesReadBack(users), numberedNames({6}));
}

// The sequential reads after a read-back read the file again: the names
// took over the block buffer, and the second record's bytes there are now
// the third's.
TEST(UserFile, ARecordReadAfterTheNamesIsTheFilesOwn) {
    test::TempDir dir;
    test::writeFile(dir.file("USER.DAT"), std::string(1024, 'A') + std::string(1024, 'B') + std::string(1024, 'C'));
    UserFile users;
    openUserFile(users, test::openDirectory(dir.path));
    ASSERT_EQ(userRecordCount(users), 3u);
    rewindUserFile(users);
    ASSERT_TRUE(nextUserRecord(users));
    auto wanted = marksOf(3, {1, 2});
    startNameReadBack(users, wanted);
    ASSERT_EQ(namesReadBack(users).size(), 2u);
    auto second = nextUserRecord(users);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::string(second->bytes.begin(), second->bytes.end()), std::string(1024, 'B'));
}

// A name the BBS changes after the pass has read its record is read back as
// the file holds it by then.
TEST(UserFile, ANameIsReadBackAsTheFileHoldsItThen) {
    LetteredBoard board;
    auto wanted = marksOf(3, {2});
    startNameReadBack(board.users, wanted);
    {
        File file(::open(board.dir.file("USER.DAT").c_str(), O_WRONLY));
        ASSERT_EQ(::pwrite(file.fd, "NEW\0", 4, 2048), 4);
    }
    EXPECT_EQ(namesReadBack(board.users), std::vector<std::string>{"2 NEW"});
}

}  // namespace
}  // namespace brennik
