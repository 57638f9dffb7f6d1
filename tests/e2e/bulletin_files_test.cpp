// SPDX-License-Identifier: MIT
// Where the bulletins land: a destination that cannot take them, existing
// bulletins of another case, and what stays behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/board.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

const std::string kRanked = "Allocating Space for 7 users without SysOp.\n\r";

// Nothing creates nodir, so none of the three bulletins can be opened. Each gives its message on
// standard output and its cause on standard error, and the status is 1.
TEST(BulletinFiles, AMissingDirectoryIsReportedForEachBulletinAndTheRunEndsInFailure) {
    Board board(smallBoard(), "PATH nodir/TOP\n");
    ProgramResult result = board.run();
    // The run goes through to "Done." and then tells the batch job.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput,
              "Open error on nodir/TOP.ASC.\nOpen error on nodir/TOP.ANS.\nOpen error on nodir/TOP.BBS.\n");
    // Each message's cause on the console, on a line of its own.
    const std::string end =
        "Building Bulletin Files...\r\n"
        "brennik: nodir/TOP.ASC: No such file or directory\r\n"
        "brennik: nodir/TOP.ANS: No such file or directory\r\n"
        "brennik: nodir/TOP.BBS: No such file or directory\r\n"
        "Done.\r\n";
    // Only the tail is compared, so whatever the console shows before "Building Bulletin Files..."
    // does not matter here.
    EXPECT_EQ(result.standardError.substr(result.standardError.size() - end.size()), end);
    // No bulletin landed in the board instead, and no index file stayed behind.
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

TEST(BulletinFiles, OneBulletinThatCannotBeCreatedDoesNotStopTheOthers) {
    Board board(smallBoard(), "PATH TOP\nTITLE Placed as ever\n");
    // A directory where the plain bulletin should go: it cannot be replaced.
    ASSERT_EQ(::mkdir(board.file("TOP.ASC").c_str(), 0777), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open error on TOP.ASC.\n");
    // TOP.ASC in this list is the directory made above; the next check shows that it is still
    // empty.
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "TOP.ANS", "TOP.ASC", "TOP.BBS", "USER.DAT"}));
    EXPECT_EQ(listDirectory(board.file("TOP.ASC")), std::vector<std::string>{});
    ExpectedInput in;
    in.title = "Placed as ever";
    in.columns[0] = {{75, "BOB"}, {40, "ALICE"}, {12, "CAROL"}, {9, "FRANK"}};
    // 70000 is more than 16 bits can hold: a count cut to them would come out as 4464.
    in.columns[1] = {{70000, "FRANK"}, {300, "ALICE"}, {120, "BOB"}};
    in.columns[2] = {{55, "CAROL"}, {10, "ALICE"}, {1, "FRANK"}};
    EXPECT_EQ(readFile(board.file("TOP.ANS")), expectedAnsi(in));
    EXPECT_EQ(readFile(board.file("TOP.BBS")), expectedAvatar(in));
}

TEST(BulletinFiles, ReplacesExistingBulletinsWhateverTheirCase) {
    // PATH is all in capitals while the directory and two of the bulletins are not, so the run has
    // to match names whatever their case.
    Board board(smallBoard(), "PATH BULLETS/TOPUSERS\n");
    ASSERT_EQ(::mkdir(board.file("Bullets").c_str(), 0777), 0);
    writeFile(board.file("Bullets/topusers.asc"), "old");
    writeFile(board.file("Bullets/TopUsers.Ans"), "old");
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0);
    // The two old files keep their spelling and get no twin in capitals. The missing .BBS is made
    // with the spelling of PATH.
    EXPECT_EQ(listDirectory(board.file("Bullets")),
              (std::vector<std::string>{"TOPUSERS.BBS", "TopUsers.Ans", "topusers.asc"}));
    EXPECT_EQ(readFile(board.file("Bullets/topusers.asc")).substr(0, 2), "\xD5\xCD");
    EXPECT_EQ(readFile(board.file("Bullets/TopUsers.Ans")).substr(0, 4), "\x1B[2J");
}

TEST(BulletinFiles, StaleIndexFilesOfAnInterruptedRunAreReplacedAndRemoved) {
    Board board;
    // Two leftovers that differ in size and case: 2000 bytes under a name in capitals, 7 under one
    // in small letters.
    writeFile(board.file("CALLS.QDX"), std::string(50 * 40, 'x'));
    writeFile(board.file("dnlds.qdx"), std::string(7, 'y'));
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(board.files(),
              (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS", "USER.DAT"}));
    // Stale content that found its way into the ranking would show as a row of x in the bulletin.
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")).find("xxxx"), std::string::npos);
}

}  // namespace
}  // namespace brennik::test
