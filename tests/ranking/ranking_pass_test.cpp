// SPDX-License-Identifier: MIT
// The ranking passes run in a board directory: the index files they leave,
// their console lines, the candidate table's limits and the clean-up.

#include "ranking/ranking_pass.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "run/run_stages.hpp"
#include "support/expected_bulletin.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

using test::CapturedText;
using test::CurrentDirectory;
using test::TempDir;
using tools::UserSpec;

// The bytes of a single index record, 40 in all, so expected files can be built by joining calls
// with `+` in rank order.
std::string indexRecord(std::uint32_t count, std::string name) { return test::indexBytes({{count, std::move(name)}}); }

// The two amounts come in the order uploaded, then downloaded, so a caller with downloads only
// needs an explicit 0 before them. The fixed values between them are the privilege 0x50 and two
// empty flag words.
UserSpec caller(std::string name, std::uint16_t calls, std::int32_t up = 0, std::int32_t down = 0) {
    return UserSpec{std::move(name), calls, 0x50, 0, 0, up, down};
}

struct Board {
    TempDir dir;
    TempDir consoleDir;
    CapturedText consoleText{consoleDir};
    Console console;
    RunSettings settings;

    // Writes USER.DAT and opens the console but ranks nothing, so a test can still change
    // `settings` or plant files before it calls `rank()`.
    explicit Board(const std::vector<UserSpec>& users) {
        test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
        openConsole(console, TextStream{consoleText.fd});
    }

    // Runs the three passes and gives the index files, still open.
    IndexFiles rank() {
        File board = test::openDirectory(dir.path);
        UserFile users;
        openUserFile(users, board);
        IndexFiles files = prepareIndexFiles(board);
        rankBoard(users, settings, console, files);
        return files;
    }
    std::string index(std::string_view name) const { return test::readFile(dir.file(name)); }
};

TEST(RankingPass, WritesEachIndexBestFirstWithTiesInFileOrder) {
    // The first record has the highest figures on the board yet appears in no index, because
    // `includeSysop` is left at its default. A zero keeps a user out of that ranking only: NEVER
    // CALLED is missing from the callers but listed with 1 in the other two.
    Board board({caller("THE SYSOP", 900, 900, 900), caller("FIVE A", 5, 0, 20), caller("NINE", 9, 7, 0),
                 caller("FIVE B", 5, 0, 0), caller("TWELVE", 12, 3, 20), caller("NEVER CALLED", 0, 1, 1)});
    IndexFiles files = board.rank();

    EXPECT_EQ(board.index("CALLS.QDX"), indexRecord(12, "TWELVE") + indexRecord(9, "NINE") +
                                            indexRecord(5, "FIVE A") + indexRecord(5, "FIVE B"));
    // FIVE A and TWELVE tie at 20. FIVE A is the second record and TWELVE the fifth, so FIVE A
    // comes first.
    EXPECT_EQ(board.index("DNLDS.QDX"),
              indexRecord(20, "FIVE A") + indexRecord(20, "TWELVE") + indexRecord(1, "NEVER CALLED"));
    EXPECT_EQ(board.index("UPLDS.QDX"),
              indexRecord(7, "NINE") + indexRecord(3, "TWELVE") + indexRecord(1, "NEVER CALLED"));
    // The array follows the order of the passes: callers, downloaders, uploaders.
    EXPECT_EQ(files[0].entries, 4u);
    EXPECT_EQ(files[1].entries, 3u);
    EXPECT_EQ(files[2].entries, 3u);
}

TEST(RankingPass, ShowsOneProgressLineForEachPass) {
    Board board({caller("THE SYSOP", 1), caller("A", 1, 0, 4), caller("B", 2, 0, 3)});
    board.rank();
    // The space is announced for all 3 records, SysOp included, while each pass reports only the
    // users it listed: 2, 2 and 0. A bare `\r` between stages makes each text overwrite the one
    // before. None is shorter than its predecessor, so no leftover characters stay on the screen.
    const std::string expected =
        "Allocating Space for 3 users without SysOp.\n\r"
        "Allocated 1K bytes for buffers and sort.\n\r\n\r"
        "Processing Callers      (Reading)\rProcessing Callers      (Sorting)"
        "\rProcessing Callers      (Writing Index)\rProcessing Callers          2 Users Processed.\r\n"
        "Processing Downloaders  (Reading)\rProcessing Downloaders  (Sorting)"
        "\rProcessing Downloaders  (Writing Index)\rProcessing Downloaders      2 Users Processed.\r\n"
        "Processing Uploaders    (Reading)\rProcessing Uploaders    (Sorting)"
        "\rProcessing Uploaders    (Writing Index)\rProcessing Uploaders        0 Users Processed.\r\n\r\n";
    EXPECT_EQ(board.consoleText.text(), expected);
}

TEST(RankingPass, SaysWithSysOpWhenTheSysOpMayBeListed) {
    Board board({caller("THE SYSOP", 1), caller("A", 1)});
    // Has to be set before `rank()`, which hands the settings to the passes. With equal counts of
    // 1 the SysOp then leads, being first in the file.
    board.settings.includeSysop = true;
    board.rank();
    const std::string shown = "Allocating Space for 2 users with SysOp.\n\r";
    EXPECT_EQ(board.consoleText.text().substr(0, shown.size()), shown);
    EXPECT_EQ(board.index("CALLS.QDX"), indexRecord(1, "THE SYSOP") + indexRecord(1, "A"));
}

// Over a period the passes rank today's snapshot: only the users who may be
// listed (not the SysOp without -S, none below the minimum privilege or
// barred by a flag), each by what the period counts of it (here the whole
// total: the period's start holds no one), each with its name in its own
// case. The file is not read again: rewritten after the snapshot, it changes
// nothing.
TEST(RankingPass, OverAPeriodRanksTheListableUsersOfTheSnapshotWithTheirOwnNames) {
    Board board({caller("The SysOp", 50, 50, 50), caller("alice b.", 5, 0, 7), {"Bob Low", 9, 0x40, 0, 0, 9, 9},
                 {"Erin Barred", 8, 0x50, 0x1000, 0, 8, 8}, {"Carol Barred", 7, 0x50, 0, 0x0002, 7, 7},
                 caller("DAN", 3, 9, 0)});
    board.settings.period = Period{PeriodKind::Month, 0};
    File boardDir = test::openDirectory(board.dir.path);
    UserFile users;
    openUserFile(users, boardDir);
    DayStep step;
    step.base.today = takeSnapshot(users, board.settings, step.base.facts);
    // The BBS rewrites every record in place.
    test::writeFile(board.dir.file("USER.DAT"),
                    tools::buildUserFile(std::vector<UserSpec>(6, caller("SOMEONE", 99, 99, 99))));
    IndexFiles files = prepareIndexFiles(boardDir);
    rankBoard(users, board.settings, board.console, files, step);
    EXPECT_EQ(board.index("CALLS.QDX"), indexRecord(5, "alice b.") + indexRecord(3, "DAN"));
    EXPECT_EQ(board.index("DNLDS.QDX"), indexRecord(7, "alice b."));
    EXPECT_EQ(board.index("UPLDS.QDX"), indexRecord(9, "DAN"));
}

TEST(RankingPass, ReplacesAStaleIndexFileAndFindsItWhateverItsCase) {
    Board board({caller("THE SYSOP", 1), caller("ONLY ONE", 3)});
    // Fifty records' worth of old bytes, far longer than the new 40-byte index, so any tail that
    // was not cut off would show in the comparison.
    test::writeFile(board.dir.file("calls.qdx"), std::string(50 * 40, 'x'));
    test::writeFile(board.dir.file("UPLDS.QDX"), std::string(50 * 40, 'y'));
    IndexFiles files = board.rank();
    EXPECT_EQ(board.index("calls.qdx"), indexRecord(3, "ONLY ONE"));
    // Nobody uploaded, so the old content must give way to an empty file.
    EXPECT_EQ(board.index("UPLDS.QDX"), "");
    // Removal goes by the files the passes returned, so it must also take away the index that kept
    // its lower-case name.
    removeIndexFiles(files);
    EXPECT_EQ(test::listDirectory(board.dir.path), std::vector<std::string>{"USER.DAT"});
}

TEST(RankingPass, TakesNoMoreRecordsThanCountedWhenTheFileGrows) {
    Board board({caller("THE SYSOP", 1), caller("FIRST", 4), caller("SECOND", 2)});
    CurrentDirectory here(board.dir.path);
    File boardDir = test::openDirectory(board.dir.path);
    UserFile users;
    openUserFile(users, boardDir);
    CandidateTable table = prepareCandidateTable(users, board.settings, board.console);
    // The BBS appends a user after the count was taken.
    test::writeFile("USER.DAT", tools::buildUserFile({caller("THE SYSOP", 1), caller("FIRST", 4),
                                                      caller("SECOND", 2), caller("LATE", 100)}));
    IndexFiles files = prepareIndexFiles(boardDir);
    IndexFile& callers = files[0];
    runRankingPass(callers, table, users, board.settings, board.console);
    EXPECT_EQ(callers.entries, 2u);
    EXPECT_EQ(test::readFile("CALLS.QDX"), indexRecord(4, "FIRST") + indexRecord(2, "SECOND"));
}

TEST(RankingPass, ARecordCutShortEndsThePass) {
    Board board({});
    std::vector<std::uint8_t> bytes = tools::buildUserFile({caller("THE SYSOP", 1), caller("WHOLE", 4)});
    auto cut = tools::encodeUserRecord(caller("CUT", 9));
    // 500 bytes are enough to include the call count at offset 136. The 9 calls are thus in the
    // file and would outrank WHOLE if the partial record were used.
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + 500);
    test::writeFile(board.dir.file("USER.DAT"), bytes);
    IndexFiles files = board.rank();
    EXPECT_EQ(board.index("CALLS.QDX"), indexRecord(4, "WHOLE"));
}

// Boards of a few blocks of records whose rank order is far from their file
// order: each index file holds every candidate, best first, equal counts in
// file order, each with its own record's name, as a plain sort of the board
// gives them.
struct SpreadBoardCase : test::NamedCase {
    std::uint32_t records;
    std::uint32_t candidateEvery;  // every nth record calls; the others never did
};

class IndexOfASpreadBoard : public testing::TestWithParam<SpreadBoardCase> {};

TEST_P(IndexOfASpreadBoard, HoldsEveryCandidateInRankOrderWithItsOwnName) {
    const SpreadBoardCase& c = GetParam();
    std::vector<UserSpec> users = {caller("THE SYSOP", 1)};
    std::vector<std::pair<std::uint32_t, std::string>> expected;
    for (std::uint32_t i = 1; i < c.records; ++i) {
        std::string name = "USER " + std::to_string(i) + std::string(i % 40, 'X');
        // Counts that rise and fall across the file, with ties.
        auto calls = static_cast<std::uint16_t>(i % c.candidateEvery == 0 ? (i * 37) % 101 + 1 : 0);
        users.push_back(caller(name, calls));
        if (calls != 0) expected.emplace_back(calls, name.substr(0, 35));
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<test::Ranked> column;
    for (const auto& [count, name] : expected) column.push_back({count, name});
    Board board(users);
    IndexFiles files = board.rank();
    EXPECT_EQ(board.index("CALLS.QDX"), test::indexBytes(column));
    EXPECT_EQ(files[0].entries, column.size());
}

INSTANTIATE_TEST_SUITE_P(Boards, IndexOfASpreadBoard,
                         testing::Values(SpreadBoardCase{"EveryRecordOfFiveBlocks", 300, 1},
                                         SpreadBoardCase{"EveryThird", 300, 3},
                                         SpreadBoardCase{"OneABlock", 400, 64},
                                         SpreadBoardCase{"FarApart", 400, 150}),
                         test::caseName);

// The largest table filled to its last slot: 65,535 records, the SysOp
// included, every one a candidate of all three rankings. Under the sanitizers
// a slot past the table's end would be found.
TEST(RankingPass, FillsEverySlotOfTheLargestTable) {
    constexpr std::uint32_t kRecords = 65535;
    TempDir dir, consoleDir;
    CapturedText consoleText(consoleDir);
    {
        File userFile(::open(dir.file("USER.DAT").c_str(), O_WRONLY | O_CREAT, 0600));
        std::vector<std::uint8_t> block;
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            // Counts from 1 to 5,000, so the record with the highest count
            // comes first and ties fall back on file order.
            std::uint16_t count = static_cast<std::uint16_t>(i % 5000 + 1);
            auto record = tools::encodeUserRecord(caller("USER " + std::to_string(i + 1), count, count, count));
            block.insert(block.end(), record.begin(), record.end());
            if (block.size() == 1024 * 1024 || i + 1 == kRecords) {
                ASSERT_EQ(::write(userFile.fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
                block.clear();
            }
        }
    }
    Console console;
    openConsole(console, TextStream{consoleText.fd});
    RunSettings settings;
    settings.includeSysop = true;
    File boardDir = test::openDirectory(dir.path);
    UserFile users;
    openUserFile(users, boardDir);
    IndexFiles files = prepareIndexFiles(boardDir);
    rankBoard(users, settings, console, files);
    for (const char* name : {"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"}) {
        std::string index = test::readFile(dir.file(name));
        ASSERT_EQ(index.size(), kRecords * 40u) << name;
        // 5,000 is the count of users 5,000, 10,000, ..., 65,000.
        EXPECT_EQ(index.substr(0, 80), indexRecord(5000, "USER 5000") + indexRecord(5000, "USER 10000")) << name;
        // The last: the last in file order of the fourteen users with a count of 1.
        EXPECT_EQ(index.substr(index.size() - 40), indexRecord(1, "USER 65001")) << name;
    }
    for (const IndexFile& file : files) EXPECT_EQ(file.entries, kRecords);
}

// The record count decides the table: one of more than 65,535 records is
// refused, and so is an empty one.
struct TableCase : test::NamedCase {
    std::uint64_t bytes;
    bool allocated;
};

class CandidateTableLimits : public testing::TestWithParam<TableCase> {};

TEST_P(CandidateTableLimits, AllocatesOneSlotPerWholeRecordUpTo65535) {
    TempDir dir, consoleDir;
    CapturedText consoleText(consoleDir);
    {
        // A sparse file: the records are all zeros, which is all the count needs.
        test::writeFile(dir.file("USER.DAT"), "");
        ASSERT_EQ(::truncate(dir.file("USER.DAT").c_str(), static_cast<off_t>(GetParam().bytes)), 0);
    }
    Console console;
    openConsole(console, TextStream{consoleText.fd});
    UserFile users;
    // The directory handle is a temporary that ends with this statement, so the table is prepared
    // from `users` alone.
    openUserFile(users, test::openDirectory(dir.path));
    RunSettings settings;
    if (GetParam().allocated) {
        CandidateTable table = prepareCandidateTable(users, settings, console);
        EXPECT_EQ(table.size, GetParam().bytes / 1024);
    } else {
        try {
            prepareCandidateTable(users, settings, console);
            // Reached only when no exception was thrown.
            FAIL() << "the table was allocated";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message, "Can't allocate enough memory.\n");
        }
    }
    // Checked for refused sizes too, so the line must be printed before the failure, with the full
    // count: 65,537 records are shown as 65537, not as 1.
    std::string shown = "Allocating Space for " + std::to_string(GetParam().bytes / 1024) + " users without SysOp.\n\r";
    EXPECT_EQ(consoleText.text().substr(0, shown.size()), shown);
}

INSTANTIATE_TEST_SUITE_P(RecordCounts, CandidateTableLimits,
                         testing::Values(TableCase{"Empty", 0, false}, TableCase{"ShorterThanARecord", 1023, false},
                                         TableCase{"OneRecord", 1024, true},
                                         TableCase{"PartialRecordIgnored", 2500, true},
                                         TableCase{"AtTheFirstDesignsLimit", 10922ull * 1024, true},
                                         TableCase{"OneAboveTheFirstDesignsLimit", 10923ull * 1024, true},
                                         TableCase{"AtTheLimit", 65535ull * 1024, true},
                                         TableCase{"OneAboveTheLimit", 65536ull * 1024, false},
                                         TableCase{"WouldWrapToOne", 65537ull * 1024, false}),
                         test::caseName);

struct FigureCase {
    friend void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.drop; }
    std::uint32_t drop, figure;
};

class MemoryReport : public testing::TestWithParam<FigureCase> {};

TEST_P(MemoryReport, DividesTheDropBy1000AndAddsOne) {
    EXPECT_EQ(memoryReportFigure(GetParam().drop), GetParam().figure);
}

// 999 and 1,000 straddle the step from 1 to 2. 65,535 tells the divisor apart from 1,024: 65 + 1
// is 66, where 1,024 would give 64.
INSTANTIATE_TEST_SUITE_P(Drops, MemoryReport,
                         testing::Values(FigureCase{6016, 7}, FigureCase{0, 1}, FigureCase{999, 1},
                                         FigureCase{1000, 2}, FigureCase{65535, 66}));

}  // namespace
}  // namespace brennik
