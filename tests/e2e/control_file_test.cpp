// SPDX-License-Identifier: MIT
// Runs with a control file: where the bulletins go, their title and colours,
// who is ranked, and the control file named by -F.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/board.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

// Each test writes a control file for a board in a temporary directory, runs brennik there as a
// child process and judges it by exit status, console text and the files left behind. The board's
// file list is compared whole, so a stray or misnamed bulletin fails the test. The second test
// also compares the three renderings byte for byte with ones built from an expected input.
TEST(ControlFileRun, ALowerCaseFileInAnotherDirectoryIsFoundUnderItsUpperCasedName) {
    Board board;
    TempDir elsewhere;
    ASSERT_EQ(::mkdir(elsewhere.file("conf").c_str(), 0777), 0);
    writeFile(elsewhere.file("conf/top.ctl"), "TITLE From elsewhere\nPATH TOPLIST\n");
    std::string named = elsewhere.file("conf/top.ctl");
    std::string upper = named;
    // Upper-cases the whole path, directories included, because the console shows it so. The cast
    // to unsigned char matters: toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    ProgramResult result = board.run({"-f", named});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    std::string expectedStart =
        kBanner + "\r\nSwitching Control File to " + upper + ".\r\nReading Control File " + upper + ".\r\n\r\n";
    EXPECT_EQ(result.standardError.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "TOPLIST.ANS", "TOPLIST.ASC", "TOPLIST.BBS",
                                                        "USER.DAT"}));
    EXPECT_NE(readFile(board.file("TOPLIST.ASC")).find("From elsewhere"), std::string::npos);
}

TEST(ControlFileRun, TitleColoursAndPathShapeTheBulletins) {
    // The backslash in PATH must come out as a directory separator, since the bulletins are looked
    // for under bullets/top.
    Board board(smallBoard(),
                "; The board's bulletin\r\n"
                "PATH bullets\\top\r\n"
                "TITLE   Top Users of The Lighthouse   ; shown centred\r\n"
                "FRAME 9\r\nTITLE1 14\r\nTITLE2 15\r\nUSERS 11\r\nBACKGROUND 1\r\n"
                "SECURITYLVL twit\r\nSECFLAGS whatever\r\n\x1A");
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0777), 0);
    ProgramResult result = board.run();
    ASSERT_EQ(result.status, 0) << result.standardOutput;

    ExpectedInput in;
    // Neither the blanks around the title nor the text after the semicolon belongs to it.
    in.title = "Top Users of The Lighthouse";
    // With TWIT as the minimum, DAVE (LIMITED) is ranked too.
    in.columns[0] = {{75, "BOB"}, {75, "DAVE"}, {40, "ALICE"}, {12, "CAROL"}, {9, "FRANK"}};
    in.columns[1] = {{70000, "FRANK"}, {300, "ALICE"}, {120, "BOB"}, {99, "DAVE"}};
    in.columns[2] = {{99, "DAVE"}, {55, "CAROL"}, {10, "ALICE"}, {1, "FRANK"}};
    in.ansiCode = {"\x1B[1;34;44m", "\x1B[1;33;44m", "\x1B[1;37;44m", "\x1B[1;36;44m"};
    // The last byte is background times 16 plus foreground: BACKGROUND 1 with FRAME 9 gives 0x19,
    // and with USERS 11 gives 0x1B.
    in.avatarCode = {"\x16\x01\x19", "\x16\x01\x1E", "\x16\x01\x1F", "\x16\x01\x1B"};
    EXPECT_EQ(readFile(board.file("bullets/top.ASC")), expectedPlain(in));
    EXPECT_EQ(readFile(board.file("bullets/top.ANS")), expectedAnsi(in));
    EXPECT_EQ(readFile(board.file("bullets/top.BBS")), expectedAvatar(in));
    EXPECT_EQ(listDirectory(board.file("bullets")), (std::vector<std::string>{"top.ANS", "top.ASC", "top.BBS"}));
}

TEST(ControlFileRun, ABarePathNamesTheBulletinsByTheirExtensionsAlone) {
    Board board(smallBoard(), "PATH\n");
    ASSERT_EQ(board.run().status, 0);
    EXPECT_EQ(board.files(), (std::vector<std::string>{".ANS", ".ASC", ".BBS", "BRENNIK.CTL", "USER.DAT"}));
}

}  // namespace
}  // namespace brennik::test
