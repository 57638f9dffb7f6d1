// SPDX-License-Identifier: MIT
// The real brennik in a fresh board directory: exit status, standard output,
// the console texts on standard error, and the files a run leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include "e2e/board.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

// Runs the built programs in temporary directories and checks exit status, both output streams,
// the directory listing and the bulletins. Each test sets up its own Board or bare TempDir, alters
// it where needed, starts the program there and reads the results back, so tests share only the
// constants. Tables of rows drive the command-line, missing-file, record-count and information
// tests, and single tests cover the rest. Together they fix the order of a run: user file, banner,
// arguments, control file, allocation, the three rankings, then the bulletins. Error messages are
// expected on standard output, the banner, progress and system causes on standard error.
const std::string kFooter = std::string("  Created by Brennik v3.0  ") + kCredit + "\r\n";
// Compared element by element with the directory listing, so the order counts as well as the
// names. No .QDX name is here: a run that succeeds must have removed its index files.
const std::vector<std::string> kAfterARun = {"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                             "OTHER.CTL", "USER.DAT"};

// Rows are filled by position, the name going to the base, so the order of the fields matters. The
// defaults at the end let the usage rows stop after the console text.
struct CommandLineCase : NamedCase {
    std::vector<std::string> arguments;
    int status;
    std::string standardOutput;
    std::string consoleAfterBanner;  // for failures and the usage screen: the rest of the console
    unsigned listLength = 20;        // for runs: the rows of the bulletin
    bool withSysop = false;
    std::string controlFile = "BRENNIK.CTL";
};

// The message is expected on standard output. The console text is only what follows the banner,
// and stays empty unless an earlier option, such as a switch of control file, already printed
// something.
CommandLineCase failing(const char* name, std::vector<std::string> arguments, std::string message,
                        std::string console = "") {
    return {name, std::move(arguments), 1, std::move(message), std::move(console)};
}

// Leaves both texts empty with status 0, which is what sends a row past the early return of the
// test and on to the bulletin checks.
CommandLineCase running(const char* name, std::vector<std::string> arguments, unsigned listLength,
                        bool withSysop = false, std::string controlFile = "BRENNIK.CTL") {
    return {name, std::move(arguments), 0, "", "", listLength, withSysop, std::move(controlFile)};
}

// These five are compared whole, bell character included. The spacing and punctuation after the
// colon differ from one to the next, so they cannot be built from one pattern.
const std::string kTooMany = "\n\aError:  Invalid Number of Arguments.\n";
const std::string kUsersMissing = "\n\aError: Users Argument is Missing!\n";
const std::string kUsersInvalid = "\n\aError:  Users Argument is Invalid!\n";
const std::string kFileMissing = "\n\aError:  Filename Argument is Missing!.\n";
const std::string kInvalid = "\n\aError: Invalid Arguments in Command Line.\n";

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

// One body serves three outcomes: a failure, the usage screen and a full run. The first two must
// leave the directory as it was set up; a full run must add exactly three bulletins.
TEST_P(CommandLine, RunsOrFailsWithItsMessage) {
    const CommandLineCase& c = GetParam();
    Board board;
    // Written for every row, even those that never name it, so that one expected listing fits them
    // all. Being empty, it also shows that a control file without lines still yields the BULLET01
    // names.
    writeFile(board.file("OTHER.CTL"), "");
    ProgramResult result = board.run(c.arguments);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    // Must stop the test on a mismatch: the next line cuts the banner off by its length, and
    // substr throws when the text is shorter than that.
    ASSERT_EQ(result.standardError.substr(0, kBanner.size()), kBanner);
    std::string console = result.standardError.substr(kBanner.size());
    // The usage rows end with status 0 yet write nothing, so the status alone cannot tell them
    // from full runs; their console text does.
    if (c.status != 0 || !c.consoleAfterBanner.empty()) {
        EXPECT_EQ(console, c.consoleAfterBanner);
        EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "OTHER.CTL", "USER.DAT"}));
        return;
    }
    // Searched for rather than compared whole, because a switching line may come before it and
    // progress texts follow. The name is expected in upper case even where the argument was in
    // lower case.
    std::string reading = "\r\nReading Control File " + c.controlFile + ".\r\n\r\n";
    EXPECT_NE(console.find(reading), std::string::npos) << console;
    // The count is 7 with or without -S: the option changes the wording here, not the number of
    // records that space is made for.
    std::string allocating =
        std::string("Allocating Space for 7 users ") + (c.withSysop ? "with" : "without") + " SysOp.\n\r";
    EXPECT_NE(console.find(allocating), std::string::npos) << console;
    // Six fixed lines and one line per requested row, each of 81 bytes, then the footer. With -U
    // 10 that is 16 * 81 = 1296 bytes plus the footer, though the board has only 7 users: unfilled
    // rows are still written.
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")).size(), (6 + c.listLength) * 81 + kFooter.size());
    EXPECT_EQ(board.files(), kAfterARun);
}

// Rows sit on both sides of each limit: five arguments pass and six fail, 10 and 64000 pass, 9 and
// 64001 fail. 65546 would be a valid 10 if cut to 16 bits. Arguments are taken left to right, so a
// bad value before -? fails, while anything after -? is ignored; only the argument count is judged
// earlier. The literal "\x01" "30" is split because a hex escape would otherwise swallow the
// digits. Names must stay unique, as they become the test names.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        running("NoArguments", {}, 20),
        running("FiveArguments", {"-S", "-U", "100", "-F", "OTHER.CTL"}, 100, true, "OTHER.CTL"),
        failing("SixArguments", {"-S", "-S", "-S", "-S", "-S", "-S"}, kTooMany),
        failing("SixArgumentsBeforeAnyOption", {"-?", "-S", "-S", "-S", "-S", "-S"}, kTooMany),
        running("LowerCaseS", {"-s"}, 20, true),
        running("Users10", {"-U", "10"}, 10),
        running("Users64000", {"-u", "64000"}, 64000),
        running("UsersLeadingBlanksAndSign", {"-U", "  +12"}, 12),
        running("UsersDigitsThenOther", {"-U", "15x"}, 15),
        running("UsersAfterATabAndANewline", {"-U", "\t\n30"}, 30),
        failing("UsersEmpty", {"-U", ""}, kUsersInvalid),
        failing("UsersBlanksOnly", {"-U", "   "}, kUsersInvalid),
        failing("UsersSignOnly", {"-U", "-"}, kUsersInvalid),
        failing("UsersAfterAControlCharacter", {"-U", "\x01" "30"}, kUsersInvalid),
        running("LaterUsersOverrides", {"-U", "30", "-U", "11"}, 11),
        failing("Users9", {"-U", "9"}, kUsersInvalid),
        failing("Users64001", {"-U", "64001"}, kUsersInvalid),
        failing("Users65546", {"-U", "65546"}, kUsersInvalid),
        failing("UsersHuge", {"-U", "99999999999999999999"}, kUsersInvalid),
        // 2^64 + 20: a number that wraps round to 20 is still far too large.
        failing("UsersWrappingToAValidOne", {"-U", "18446744073709551636"}, kUsersInvalid),
        failing("UsersNegative", {"-U", "-20"}, kUsersInvalid),
        failing("UsersNotANumber", {"-U", "many"}, kUsersInvalid),
        failing("UsersZero", {"-U", "0"}, kUsersInvalid),
        failing("UsersLast", {"-S", "-U"}, kUsersMissing),
        failing("UsersJoined", {"-U20"}, kInvalid),
        failing("SlashOption", {"/S"}, kInvalid),
        failing("EmptyArgument", {""}, kInvalid),
        failing("UnknownOption", {"-X"}, kInvalid),
        failing("UsageAfterABadUsersValue", {"-U", "5", "-?"}, kUsersInvalid),
        failing("FileLast", {"-F"}, kFileMissing),
        failing("SwitchedThenBad", {"-f", "x.ctl", "-Q"}, kInvalid, "\r\nSwitching Control File to X.CTL."),
        running("LowerCaseFileIsUpperCased", {"-f", "other.ctl"}, 20, false, "OTHER.CTL"),
        running("LaterFileOverrides", {"-F", "NONE.CTL", "-F", "other.ctl"}, 20, false, "OTHER.CTL"),
        CommandLineCase{"Usage", {"-?"}, 0, "", kUsage},
        CommandLineCase{"UsageAfterOptions", {"-S", "-U", "12", "-?"}, 0, "", kUsage},
        CommandLineCase{"NothingAfterUsageIsLookedAt", {"-?", "-U"}, 0, "", kUsage},
        CommandLineCase{"UsageAfterSwitching", {"-F", "a", "-?"}, 0, "", "\r\nSwitching Control File to A." + kUsage}),
    caseName);

// Compares the console as one string, so a changed order, line end or extra text fails. The
// figures 4, 3 and 3 match the users ranked in each column without the SysOp; the next test, run
// with -S, lists 5, 4 and 4.
TEST(Run, ShowsEveryConsoleTextOfAWholeRunAndLeavesOnlyTheBulletins) {
    Board board;
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              kBanner + "\r\nReading Control File BRENNIK.CTL.\r\n\r\n" +
                  "Allocating Space for 7 users without SysOp.\n\rAllocated 1K bytes for buffers and sort.\n\r\n\r" +
                  progress("Processing Callers      ", 4) + progress("Processing Downloaders  ", 3) +
                  progress("Processing Uploaders    ", 3, true) + "Building Bulletin Files...Done.\r\n");
    EXPECT_EQ(board.files(),
              (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS", "USER.DAT"}));
}

// Checks the same three columns in all three renderings, so a fault in ranking fails every
// comparison and a fault in one rendering only its own.
TEST(Run, ListsTheRankingsOfTheBoard) {
    Board board;
    ASSERT_EQ(board.run({"-S"}).status, 0);
    ExpectedInput in;
    // Columns are callers, downloaders and uploaders, highest first. A user appears only where
    // listed here: BOB has no upload entry, and two of the seven users show in no column.
    in.columns[0] = {{500, "THE SYSOP"}, {75, "BOB"}, {40, "ALICE"}, {12, "CAROL"}, {9, "FRANK"}};
    in.columns[1] = {{70000, "FRANK"}, {900, "THE SYSOP"}, {300, "ALICE"}, {120, "BOB"}};
    in.columns[2] = {{900, "THE SYSOP"}, {55, "CAROL"}, {10, "ALICE"}, {1, "FRANK"}};
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(in));
    EXPECT_EQ(readFile(board.file("BULLET01.ANS")), expectedAnsi(in));
    EXPECT_EQ(readFile(board.file("BULLET01.BBS")), expectedAvatar(in));
}

struct MissingUserFileCase : NamedCase {
    std::vector<std::string> arguments;
};

class MissingUserFile : public testing::TestWithParam<MissingUserFileCase> {};

// Uses a bare TempDir because a Board brings its own USER.DAT. The usage and bad-argument rows
// expect the same result as no arguments, which holds only while the user file is opened before
// the arguments are judged.
TEST_P(MissingUserFile, EndsTheRunBeforeTheBanner) {
    TempDir dir;
    writeFile(dir.file("BRENNIK.CTL"), "");
    ProgramResult result = runBrennik(GetParam().arguments, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on USER.DAT.\n");
    // The screen cleared, no banner: only the cause.
    EXPECT_EQ(result.standardError, "brennik: USER.DAT: No such file or directory\r\n");
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{"BRENNIK.CTL"});
}

INSTANTIATE_TEST_SUITE_P(Arguments, MissingUserFile,
                         testing::Values(MissingUserFileCase{"NoArguments", {}}, MissingUserFileCase{"Usage", {"-?"}},
                                         MissingUserFileCase{"BadArguments", {"-X", "-Y"}}),
                         caseName);

// Needs a file system that tells upper from lower case, so that after the rename only the
// lower-case name exists.
TEST(Run, FindsALowerCaseUserFile) {
    Board board;
    ASSERT_EQ(::rename(board.file("USER.DAT").c_str(), board.file("user.dat").c_str()), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
}

// Zero records are refused with the out-of-memory message, not ranked as an empty list. The
// refusal comes after the control file is read and before any index file or bulletin is made.
TEST(Run, AnEmptyUserFileCannotBeAllocated) {
    Board board(std::vector<tools::UserSpec>{});
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Can't allocate enough memory.\n");
    EXPECT_EQ(result.standardError,
              kBanner + "\r\nReading Control File BRENNIK.CTL.\r\n\r\nAllocating Space for 0 users without SysOp.\n\r");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

// A board of so many records, sparse but for the SysOp, one user at the
// front and one in the last record, who outranks the other in every column.
struct RecordCountCase {
    // GoogleTest finds this by argument-dependent lookup and prints the record count in its
    // reports instead of the raw bytes of the struct.
    friend void PrintTo(const RecordCountCase& c, std::ostream* os) { *os << c.records; }
    std::uint64_t records;
    // True where the run must succeed, false where the count must be refused.
    bool ranked;
};

class RecordCounts : public testing::TestWithParam<RecordCountCase> {};

TEST_P(RecordCounts, AreRankedUpTo65535AndRefusedAbove) {
    const std::uint64_t records = GetParam().records;
    // The last two numbers are uploads, then downloads, the reverse of the column order: FIRST has
    // 6 and 7, and is expected with 7 in columns[1] and 6 in columns[2].
    Board board({{"THE SYSOP", 900, 0xD0, 0, 0, 900, 900}, {"FIRST", 5, 0x50, 0, 0, 6, 7}});
    auto last = tools::encodeUserRecord({"LAST OF ALL", 50, 0x50, 0, 0, 60, 70});
    {
        File userFile(::open(board.file("USER.DAT").c_str(), O_WRONLY));
        // Extends the file without writing data. The gap reads as zeros, and those blank records
        // must not be ranked, since only two users are expected below.
        ASSERT_EQ(::ftruncate(userFile.fd, static_cast<off_t>(records * 1024)), 0);
        // Record n starts at (n - 1) * 1024, so for 65535 records the last one begins at byte
        // 67,106,816. It appears in the bulletin only if the run reads to the very end.
        ASSERT_EQ(::pwrite(userFile.fd, last.data(), last.size(), static_cast<off_t>((records - 1) * 1024)), 1024);
    }
    ProgramResult result = board.run();
    std::string allocating = "Allocating Space for " + std::to_string(records) + " users without SysOp.\n\r";
    EXPECT_NE(result.standardError.find(allocating), std::string::npos) << result.standardError;
    if (!GetParam().ranked) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standardOutput, "Can't allocate enough memory.\n");
        // The allocating line must be the last console text, which shows that no ranking was
        // begun.
        EXPECT_EQ(result.standardError.substr(result.standardError.size() - allocating.size()), allocating);
        EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
        return;
    }
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    ExpectedInput in;
    in.columns = {std::vector<Ranked>{{50, "LAST OF ALL"}, {5, "FIRST"}},
                  std::vector<Ranked>{{70, "LAST OF ALL"}, {7, "FIRST"}},
                  std::vector<Ranked>{{60, "LAST OF ALL"}, {6, "FIRST"}}};
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(in));
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                                       "USER.DAT"}));
}

// 10,922 was the limit of the first design's 64 KiB table; 65,535 is the
// record count's own; a count of 65,537 cut to 16 bits would be 1.
INSTANTIATE_TEST_SUITE_P(Run, RecordCounts,
                         testing::Values(RecordCountCase{10922, true}, RecordCountCase{10923, true},
                                         RecordCountCase{65535, true}, RecordCountCase{65536, false},
                                         RecordCountCase{65537, false}),
                         [](const auto& row) { return std::to_string(row.param.records); });

TEST(Run, AnIndexFileThatCannotBeCreatedEndsTheRunAndLeavesTheEarlierOnes) {
    Board board;
    // A directory under the index file's name makes creating that file fail for any user, root
    // included, where a permission bit would not stop root.
    ASSERT_EQ(::mkdir(board.file("DNLDS.QDX").c_str(), 0777), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on DNLDS.QDX.\n");
    // The cause on a line of its own, below the progress line.
    const std::string end =
        "Processing Downloaders  (Reading)\rProcessing Downloaders  (Sorting)\r\n"
        "brennik: DNLDS.QDX: Is a directory\r\n";
    EXPECT_EQ(result.standardError.substr(result.standardError.size() - end.size()), end);
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "CALLS.QDX", "DNLDS.QDX", "USER.DAT"}));
    // The first index file was complete before the second failed: four ranked callers at 40 bytes
    // each, 160 bytes.
    EXPECT_EQ(readFile(board.file("CALLS.QDX")).size(), 4u * 40);
}

// The name is given in lower case and every message shows it in upper case. No allocating line is
// expected, and the old bulletin must keep its content.
TEST(Run, AMissingControlFileEndsTheRunBeforeAnyRanking) {
    Board board;
    writeFile(board.file("BULLET01.ASC"), "the old one");
    ASSERT_EQ(::unlink(board.file("BRENNIK.CTL").c_str()), 0);
    ProgramResult result = board.run({"-f", "absent.ctl"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Error Opening Control File - ABSENT.CTL.\n");
    EXPECT_EQ(result.standardError,
              kBanner + "\r\nSwitching Control File to ABSENT.CTL.\r\nReading Control File ABSENT.CTL.\r\n\r\n"
                        "brennik: ABSENT.CTL: No such file or directory\r\n");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BULLET01.ASC", "USER.DAT"}));
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), "the old one");
}

TEST(Run, ABadArgumentLeavesTheBulletinsAsTheyWere) {
    Board board;
    // Each file holds its own name as content, so a file that was overwritten or swapped with
    // another would show.
    for (const char* name : {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS"}) writeFile(board.file(name), name);
    ProgramResult result = board.run({"-U", "3"});
    EXPECT_EQ(result.status, 1);
    for (const char* name : {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS"}) EXPECT_EQ(readFile(board.file(name)), name);
}

// --help and --version, each the only argument, in a directory without a
// board: standard output, status 0, nothing opened.
struct InformationCase : NamedCase {
    std::string program;
    std::string argument;
    // Includes the closing newline, as the test cuts the output just after it.
    std::string firstLine;  // of standard output
};

class InformationRequests : public testing::TestWithParam<InformationCase> {};

TEST_P(InformationRequests, AreAnsweredOnStandardOutputWithoutABoard) {
    const InformationCase& c = GetParam();
    TempDir empty;
    ProgramResult result = runProgram(c.program, {c.argument}, empty.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardError, "");
    // Without any newline, find returns npos, and npos + 1 wraps to 0; the cut is then empty and
    // the comparison fails, as it should.
    EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find('\n') + 1), c.firstLine);
    // Plain line ends only, unlike the console texts, which use carriage returns.
    EXPECT_EQ(result.standardOutput.find('\r'), std::string::npos);
    EXPECT_EQ(listDirectory(empty.path), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InformationRequests,
    testing::Values(
        InformationCase{"BrennikHelp", BRENNIK_BINARY_FOR_TESTS, "--help",
                        "Usage:  Brennik [-?] [-S] [{-U n}] [{-F CtlFile}]\n"},
        InformationCase{"BrennikVersion", BRENNIK_BINARY_FOR_TESTS, "--version", "brennik 3.0\n"},
        InformationCase{"ViewerHelp", BRENNIK_VIEW_BINARY_FOR_TESTS, "--help",
                        "usage: brennik-view [-k] [-o OUTPUT] FILE\n"},
        InformationCase{"ViewerVersion", BRENNIK_VIEW_BINARY_FOR_TESTS, "--version", "brennik-view 3.0\n"},
        InformationCase{"BuilderHelp", BRENNIK_MKUSERDAT_BINARY_FOR_TESTS, "--help",
                        "usage: brennik-mkuserdat DESCRIPTION USER.DAT\n"},
        InformationCase{"BuilderVersion", BRENNIK_MKUSERDAT_BINARY_FOR_TESTS, "--version", "brennik-mkuserdat 3.0\n"}),
    caseName);

// The usage screen with plain line ends, then the options of today and the
// manual pages to read on.
TEST(InformationRequests, BrenniksHelpIsTheUsageScreenThenTheLongOptionsAndTheManual) {
    TempDir empty;
    ProgramResult help = runProgram(BRENNIK_BINARY_FOR_TESTS, {"--help"}, empty.path);
    std::string usage;
    // Drops the first two characters of the usage screen and then every carriage return. Building
    // the expectation from kUsage keeps --help and -? tied to one text.
    for (char c : kUsage.substr(2))
        if (c != '\r') usage += c;
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.standardOutput, usage +
                                       "\n"
                                       "        --check    - With the options above: check the\n"
                                       "                     control file and USER.DAT and write\n"
                                       "                     nothing. A line for each line a run\n"
                                       "                     would pass over or cut; status 1 then.\n"
                                       "\n"
                                       "        --help     - Show this text.\n"
                                       "\n"
                                       "        --version  - Show the version and what confines\n"
                                       "                     a run on this host.\n"
                                       "\n"
                                       "See brennik(1) and brennik.ctl(5).\n");
    EXPECT_EQ(help.standardError, "");
}

TEST(InformationRequests, AmongOtherArgumentsAreInvalidArguments) {
    // A full board is needed here: without USER.DAT the run would end with the open failure before
    // looking at the arguments.
    Board board;
    // The first row spells out its type so that the loop can deduce the element type for the
    // others. Both orders are tried with -S, then an unknown long option and a bare double dash.
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--help", "-S"}, {"-S", "--version"}, {"--verbose"}, {"--"}}) {
        ProgramResult result = board.run(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(result.standardOutput, kInvalid) << arguments[0];
    }
}

}  // namespace
}  // namespace brennik::test
