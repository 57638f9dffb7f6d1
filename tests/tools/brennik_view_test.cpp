// SPDX-License-Identifier: MIT
// The viewer program: what it shows of a file, its bounds, and its failures,
// each one message and the documented status.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <ostream>

#include "support/test_support.hpp"
#include "view/view_output.hpp"

namespace brennik::view {
namespace {

// Runs the viewer as a child process on files written to a fresh directory and checks its exit
// status, output and message. The cases are an ordinary bulletin, two files that expand far beyond
// their size, and a table of command lines that must fail. Status 0 means the file was shown, 1
// that it could not be read or drew too much, and 2 that the command line was wrong. Since the
// program runs inside the directory, arguments and messages carry bare file names.
TEST(BrennikView, ShowsABulletinFileAndReportsAMissingOne) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.BBS"), "\x0C\x16\x01\x03\xD5\x19\xCD\x03\xB8\r\n");
    test::ProgramResult shown = test::runProgram(BRENNIK_VIEW_BINARY, {"TOP.BBS"}, dir.path);
    EXPECT_EQ(shown.status, 0);
    // The form feed becomes clear and home, attribute 3 becomes cyan on black, and the repeat code
    // 19 CD 03 draws three double lines between the two corners. The reset at the end is the
    // viewer's own.
    EXPECT_EQ(shown.standardOutput, "\x1B[2J\x1B[H\x1B[0;36;40m╒═══╕\r\n\x1B[0m");
    test::ProgramResult kept = test::runProgram(BRENNIK_VIEW_BINARY, {"-k", "TOP.BBS"}, dir.path);
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.standardOutput, "\x1B[0;36;40m╒═══╕\r\n\x1B[0m");
    test::ProgramResult missing = test::runProgram(BRENNIK_VIEW_BINARY, {"NONE.ANS"}, dir.path);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.standardError, "brennik-view: cannot read NONE.ANS: No such file or directory\n");
}

// Repeat codes of line feeds: 1,200 bytes claim 102,000 lines.
TEST(BrennikView, AFileClaimingMoreLinesThanAnyBulletinStopsAtTheBound) {
    test::TempDir dir;
    std::string bomb = "\x0C";
    // FF repeats the line feed 255 times. After 392 rounds there are 99,960 lines, so the 393rd
    // passes the bound.
    for (int i = 0; i < 400; ++i) bomb += "\x19\n\xFF";
    test::writeFile(dir.file("LINES.BBS"), bomb);
    for (std::vector<std::string> arguments : {std::vector<std::string>{"LINES.BBS"}, {"--html", "LINES.BBS"}}) {
        test::ProgramResult result = test::runProgram(BRENNIK_VIEW_BINARY, arguments, dir.path);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standardError,
                  "brennik-view: LINES.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
        // Lines drawn before the bound is met may already be out, so the test limits their number
        // and does not expect empty output.
        EXPECT_LE(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 100000);
    }
}

// A megabyte of repeat codes claims 340 MB of characters: drawn as they go,
// they stop at the output's bound, in little memory and with one message.
TEST(BrennikView, AFileClaimingMoreThanAnyBulletinStopsAtTheBound) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers' own memory and pace hide the program's";
    test::TempDir dir;
    std::string bomb = "\x0C";
    while (bomb.size() < (1u << 20)) bomb += "\x19X\xFF";
    test::writeFile(dir.file("BOMB.BBS"), bomb);
    for (std::vector<std::string> arguments : {std::vector<std::string>{"BOMB.BBS"}, {"--html", "BOMB.BBS"}}) {
        // The first word after the script becomes $0 and the rest "$@", so the viewer gets its
        // arguments without further quoting. Counting with wc spares the test from holding the
        // whole output.
        std::vector<std::string> shell = {"-c", "\"$0\" \"$@\" | wc -c", BRENNIK_VIEW_BINARY};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        test::ProgramResult result = test::runProgram("/bin/sh", shell, dir.path);
        EXPECT_EQ(result.standardError,
                  "brennik-view: BOMB.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
        // stoull skips leading blanks and stops at the newline, whichever way wc lays out its
        // number.
        EXPECT_LE(std::stoull(result.standardOutput), kMostBytes) << arguments.size();
        rusage usage {};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at the most of any child so far";
    }
    // A pipeline ends with the status of its last command, here wc, so the viewer's own status
    // needs a run without the shell.
    test::ProgramResult status = test::runProgram(BRENNIK_VIEW_BINARY, {"--html", "BOMB.BBS"}, dir.path);
    EXPECT_EQ(status.status, 1);
}

struct CommandCase {
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
    // bytes.
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string standardError;
};

const std::string kUsage = "usage: brennik-view [-k] FILE\n       brennik-view --html FILE\n";

class ViewerFailures : public testing::TestWithParam<CommandCase> {};

TEST_P(ViewerFailures, AreOneMessageAndTheDocumentedStatus) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.BBS"), "\x0C");
    // Stops the test on failure, because without the directory the ADirectory row would meet a
    // missing file and its message. TOP.BBS exists for a like reason: the usage rows then fail on
    // their arguments alone.
    ASSERT_EQ(::mkdir(dir.file("bullets").c_str(), 0777), 0);
    test::ProgramResult result = test::runProgram(BRENNIK_VIEW_BINARY, GetParam().arguments, dir.path);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, GetParam().standardError);
}

// Rows with status 1 have a valid command line and an unreadable file; rows with status 2 are
// refused with the usage text, even where the file named exists.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ViewerFailures,
    testing::Values(
        CommandCase{"ADirectory", {"bullets"}, 1, "brennik-view: cannot read bullets: it is a directory\n"},
        CommandCase{"AMissingFile", {"--html", "NONE.ANS"}, 1,
                    "brennik-view: cannot read NONE.ANS: No such file or directory\n"},
        CommandCase{"AnUnknownOption", {"-x", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnUnknownOptionAlone", {"-x"}, 2, kUsage},
        CommandCase{"NoFile", {}, 2, kUsage},
        CommandCase{"TwoFiles", {"TOP.BBS", "TOP.BBS"}, 2, kUsage},
        CommandCase{"KeepingTheScreenOfAWebPage", {"-k", "--html", "TOP.BBS"}, 2, kUsage},
        CommandCase{"HelpAmongOthers", {"--help", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnotherLongOption", {"--colour", "TOP.BBS"}, 2, kUsage}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik::view
