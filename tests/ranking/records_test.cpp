// SPDX-License-Identifier: MIT
// Index records as the index file stores and gives them back, made from names
// read back from a user file, and the user record's typed view.

#include "ranking/index_file.hpp"
#include "ranking/user_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <vector>

#include "core/failure.hpp"
#include "support/expected_bulletin.hpp"
#include "support/listing.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

struct NameCase : test::NamedCase {
    std::string userName;    // raw bytes of the record's name
    std::string nameField;   // the 35 characters expected
};

class IndexName : public testing::TestWithParam<NameCase> {};

TEST_P(IndexName, IsTheNameCutTo35AndPaddedWithBlanksAndReadBackAsWritten) {
    tools::UserSpec user;
    user.name = GetParam().userName;
    test::TempDir dir;
    test::writeFile(dir.file("USER.DAT"), tools::buildUserFile({tools::UserSpec{"THE SYSOP"}, user}));
    File board = test::openDirectory(dir.path);
    UserFile users;
    openUserFile(users, board);
    std::vector<std::uint16_t> wanted = {0, 1};
    startNameReadBack(users, wanted);
    auto read = nextUserName(users);
    ASSERT_TRUE(read);
    IndexFile index = createIndexFile(Category::Downloaders, board);
    const RankEntry ranked[] = {{0x89ABCDEF, 1024}};
    IndexRecords records = startIndexRecords(ranked);
    setIndexName(records, 0, read->name);
    ASSERT_EQ(writeIndexRecords(index, records), 1u);

    // The record's bytes at their offsets: the count as u32, little-endian,
    // at 0; the name field at 4; its NUL at 39.
    std::string bytes = test::readFile(dir.file("DNLDS.QDX"));
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 4), "\xEF\xCD\xAB\x89");
    EXPECT_EQ(bytes.substr(4, 35), GetParam().nameField);
    EXPECT_EQ(bytes[39], '\0');

    IndexReader reader = openIndexReader(index);
    auto record = nextIndexRecord(reader);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->count, 0x89ABCDEFu);
    EXPECT_EQ(record->name, GetParam().nameField);
    EXPECT_FALSE(nextIndexRecord(reader));
}

std::string pad(std::string text) { return text + std::string(35 - text.size(), ' '); }

INSTANTIATE_TEST_SUITE_P(
    Names, IndexName,
    testing::Values(NameCase{"Plain", "JOHN SMITH", pad("JOHN SMITH")}, NameCase{"Empty", "", pad("")},
                    NameCase{"Exactly35", std::string(35, 'A'), std::string(35, 'A')},
                    NameCase{"LongerThan35", std::string(34, 'B') + "CDEF", std::string(34, 'B') + "C"},
                    NameCase{"NoNulInTheWholeRecord", std::string(1024, 'Z'), std::string(35, 'Z')},
                    NameCase{"TerminalCodesBecomeQuestionMarks", "A\x1B[2JB\x16\x01\x07\x19.\x7F\tC",
                             pad("A?[2JB????.??C")},
                    NameCase{"EveryControlByteBelowABlank", "\x01\x1F \x20!", pad("??  !")},
                    NameCase{"CodePage437Passes", "J\x94RG \x8E\xE1", pad("J\x94RG \x8E\xE1")},
                    NameCase{"NothingAfterTheNul", std::string("AB\0CD", 5), pad("AB")}),
    test::caseName);

// The records gathered by rank are written in rank order, each with its
// rank's count, whatever order they were named in; the ranks never named
// (users whose records were gone) are closed up.
struct GatheredCase : test::NamedCase {
    std::uint32_t ranks;                    // rank r has the count 100 - r
    std::vector<std::uint32_t> setInOrder;  // rank r gets the name "R<r>"
};

class GatheredRecords : public testing::TestWithParam<GatheredCase> {};

TEST_P(GatheredRecords, AreWrittenInRankOrderWithoutTheRanksLeftUnset) {
    const GatheredCase& c = GetParam();
    test::TempDir dir;
    IndexFile index = createIndexFile(Category::Callers, test::openDirectory(dir.path));
    std::vector<RankEntry> ranked;
    for (std::uint32_t rank = 0; rank < c.ranks; ++rank)
        ranked.push_back({100 - rank, static_cast<std::int32_t>(1024 * (rank + 1))});
    IndexRecords records = startIndexRecords(ranked);
    std::vector<test::Ranked> expected;
    for (std::uint32_t rank : c.setInOrder) {
        std::string name = "R" + std::to_string(rank);
        setIndexName(records, rank, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    }
    for (std::uint32_t rank = 0; rank < c.ranks; ++rank)
        if (std::find(c.setInOrder.begin(), c.setInOrder.end(), rank) != c.setInOrder.end())
            expected.push_back({100 - rank, "R" + std::to_string(rank)});
    EXPECT_EQ(writeIndexRecords(index, records), expected.size());
    EXPECT_EQ(test::readFile(dir.file("CALLS.QDX")), test::indexBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Ranks, GatheredRecords,
    testing::Values(GatheredCase{"None", 0, {}}, GatheredCase{"NoneSet", 3, {}},
                    GatheredCase{"AllInFileOrder", 4, {2, 0, 3, 1}}, GatheredCase{"TheFirstUnset", 4, {3, 1, 2}},
                    GatheredCase{"TheLastUnset", 4, {0, 2, 1}}, GatheredCase{"EveryOtherUnset", 6, {4, 0, 2}}),
    test::caseName);

// A name longer than the field, as a caller other than the read-back may
// hand it: the record keeps its first 35 characters and its NUL.
TEST(GatheredRecords, KeepTheFirst35CharactersOfALongerName) {
    test::TempDir dir;
    IndexFile index = createIndexFile(Category::Callers, test::openDirectory(dir.path));
    const RankEntry ranked[] = {{9, 1024}};
    IndexRecords records = startIndexRecords(ranked);
    std::string name = std::string(35, 'N') + "LONGER\x01";
    setIndexName(records, 0, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    ASSERT_EQ(writeIndexRecords(index, records), 1u);
    EXPECT_EQ(test::readFile(dir.file("CALLS.QDX")), test::indexBytes({{9, std::string(35, 'N')}}));
}

// Others may write the board directory: what an index file gives back is
// filtered as a name from USER.DAT is, however it got there.
TEST(IndexName, ReadBackFromAFileSomeoneWroteIsFilteredToo) {
    test::TempDir dir;
    IndexFile index = createIndexFile(Category::Callers, test::openDirectory(dir.path));
    std::string planted = std::string("\x07\0\0\0", 4) + "A\x1B[2J\x1F\x7F" + std::string(28, ' ') + '\0';
    ASSERT_EQ(planted.size(), 40u);
    ASSERT_EQ(::pwrite(index.file.fd, planted.data(), planted.size(), 0), 40);
    IndexReader reader = openIndexReader(index);
    auto record = nextIndexRecord(reader);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->count, 7u);
    EXPECT_EQ(record->name, "A?[2J??" + std::string(28, ' '));
}

// The fields where an Opus CBCS user file has them, written here byte by byte
// at their offsets, not through the record layout the program and the record
// builder share.
TEST(RecordFields, AreReadFromTheUserFilesOwnOffsets) {
    std::array<std::uint8_t, 1024> bytes{};
    const char* name = "SOME ONE";
    for (std::size_t i = 0; name[i] != '\0'; ++i) bytes[i] = static_cast<std::uint8_t>(name[i]);
    auto put = [&](std::size_t at, std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t value : values) bytes[at++] = value;
    };
    put(136, {0x34, 0x12});                // times called
    put(138, {0x9A});                      // privilege
    put(146, {0x00, 0x10});                // flag word 1
    put(156, {0xFF, 0xFF});                // the two bytes before flag word 2
    put(158, {0x02, 0x00});                // flag word 2
    put(160, {0x78, 0x56, 0x34, 0x12});    // K uploaded
    put(164, {0xFE, 0xFF, 0xFF, 0xFF});    // K downloaded
    UserRecord record{bytes};
    EXPECT_EQ(record.timesCalled(), 0x1234);
    EXPECT_EQ(record.privilege(), 0x9A);
    EXPECT_EQ(record.flagWord1(), 0x1000);
    EXPECT_EQ(record.flagWord2(), 0x0002);
    EXPECT_EQ(record.kUploaded(), 0x12345678);
    EXPECT_EQ(record.kDownloaded(), -2);
}

// Where the board takes no unnamed file, each index file is made under its
// name at once: naming it at its pass leaves it as it is, and its name goes
// with the others' once the passes are done.
TEST(IndexFiles, MadeUnderTheirNamesWhereTheBoardTakesNoUnnamedFileAreRemovedAtTheEnd) {
    test::TempDir dir;
    int status = test::withoutUnnamedFiles([&] {
        File board = test::openDirectory(dir.path);
        IndexFiles indexFiles = prepareIndexFiles(board);
        try {
            for (IndexFile& index : indexFiles) nameIndexFile(index);
        } catch (const Failure&) {
            return 1;
        }
        if (test::listDirectory(dir.path) != std::vector<std::string>{"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"}) return 2;
        removeIndexNames(indexFiles);
        return test::listDirectory(dir.path).empty() ? 0 : 3;
    });
    if (status == 99) GTEST_SKIP() << "no system-call filter here to refuse unnamed files";
    EXPECT_EQ(status, 0);
}

// A file that shrinks while it is read (another process, a disk that gives
// back less than it had): the records it still holds whole, then the end.
TEST(IndexReader, AFileThatShrinksMidReadEndsAtItsLastWholeRecord) {
    test::TempDir dir;
    IndexFile index = createIndexFile(Category::Callers, test::openDirectory(dir.path));
    std::string three = test::indexBytes({{3, "A"}, {2, "B"}, {1, "C"}});
    ASSERT_EQ(::write(index.file.fd, three.data(), three.size()), static_cast<ssize_t>(three.size()));
    IndexReader reader = openIndexReader(index);
    ASSERT_EQ(::ftruncate(index.file.fd, 50), 0);
    auto first = nextIndexRecord(reader);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 3u);
    EXPECT_FALSE(nextIndexRecord(reader));
    EXPECT_FALSE(nextIndexRecord(reader));
}

TEST(RecordFields, AreLittleEndianAtTheirOffsets) {
    tools::UserSpec user{"X", 0xBEEF, 0x9A, 0x1357, 0x2468, -2, 0x12345678};
    auto bytes = tools::encodeUserRecord(user);
    EXPECT_EQ(bytes[136], 0xEF);
    EXPECT_EQ(bytes[137], 0xBE);
    EXPECT_EQ(bytes[138], 0x9A);
    EXPECT_EQ(bytes[164], 0x78);
    UserRecord record{bytes};
    EXPECT_EQ(record.timesCalled(), 0xBEEF);
    EXPECT_EQ(record.privilege(), 0x9A);
    EXPECT_EQ(record.flagWord1(), 0x1357);
    EXPECT_EQ(record.flagWord2(), 0x2468);
    EXPECT_EQ(record.kUploaded(), -2);
    EXPECT_EQ(record.kDownloaded(), 0x12345678);
}

}  // namespace
}  // namespace brennik
