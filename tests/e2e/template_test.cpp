// SPDX-License-Identifier: MIT
// Bulletins drawn from the SysOp's own art, end to end: a template and its
// bulletin byte for byte beside the grid, dated by the run; a template or a
// bulletin that cannot be had failing the run while every other file is
// written; what a check tells of templates; the bulletin in a terminal
// emulator of Debian's with its fields where the art put them; and the
// viewer showing it as any bulletin.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "e2e/host.hpp"
#include "support/test_support.hpp"

namespace brennik::test {
namespace {

// The small board's rankings: callers BOB 75, ALICE 40, CAROL 12, FRANK 9;
// downloaders FRANK 70000K, ALICE 300K, BOB 120K; uploaders CAROL 55K,
// ALICE 10K, FRANK 1K.
const std::string kArt =
    "\x1B[2J\x1B[1;33m@TITLE:10@\x1B[0m\r\n"
    "\xDA\xC4\xC4\xBF @C01N:8@|@C01V:4@|@C05N:5@|@C05V:3@\r\n"
    "@D01N@ @D01V@ @U01N:5@ @U01V:4@ a@@b @FOO@\r\n";
const std::string kFilled =
    "\x1B[2J\x1B[1;33mTop       \x1B[0m\r\n"
    "\xDA\xC4\xC4\xBF BOB     |  75|     |   \r\n"
    "FRANK  70000K CAROL  55K a@b @FOO@\r\n";

// The bulletins of the same board titled "Top", without TEMPLATE lines.
Bulletins topGrid() {
    Board reference(smallBoard(), "TITLE Top\n");
    ProgramResult result = reference.run();
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    return Bulletins::of(reference);
}

TEST(TemplateRun, FillsTheArtBesideTheGridWhereverItsBulletinGoes) {
    // One bulletin outside the board, for a control file no one else may
    // change: the run is confined to that place too.
    TempDir elsewhere;
    Board board(smallBoard(), "TITLE Top\nTEMPLATE art.ans out/TOP.ANS\nTEMPLATE ART.ANS " + elsewhere.file("far.ans") + "\n");
    ASSERT_EQ(::mkdir(board.file("out").c_str(), 0755), 0);
    writeFile(board.file("ART.ANS"), kArt);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError.find("Building Bulletin Files...Done.\r\n"), std::string::npos) << result.standardError;
    EXPECT_EQ(readFile(board.file("out/TOP.ANS")), kFilled);
    EXPECT_EQ(readFile(elsewhere.file("far.ans")), kFilled);
    EXPECT_EQ(readFile(board.file("ART.ANS")), kArt);
    const Bulletins grid = topGrid();
    for (const auto& [name, bytes] : grid.files) EXPECT_EQ(readFile(board.file(name)), bytes) << name;
    EXPECT_EQ(board.files(), (std::vector<std::string>{"ART.ANS", "BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC",
                                                       "BULLET01.BBS", "USER.DAT", "out"}));
    EXPECT_EQ(listDirectory(board.file("out")), std::vector<std::string>{"TOP.ANS"});
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{"far.ans"});
}

TEST(TemplateRun, ReplacesAnEarlierBulletinKeepingItsMode) {
    Board board(smallBoard(), "TEMPLATE ART.ANS TOP.ANS\n");
    writeFile(board.file("ART.ANS"), "@C01N:3@");
    writeFile(board.file("TOP.ANS"), "last night's");
    ASSERT_EQ(::chmod(board.file("TOP.ANS").c_str(), 0640), 0);
    ASSERT_EQ(board.run().status, 0);
    EXPECT_EQ(readFile(board.file("TOP.ANS")), "BOB");
    struct stat info {};
    ASSERT_EQ(::stat(board.file("TOP.ANS").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A template is read whole, whatever pieces the reads give (a shim lets
// each give 7 bytes at most), and a read that fails is its Read Error.
TEST(TemplateRun, IsReadWholeInWhateverPiecesTheReadsGive) {
    Board board(smallBoard(), "TEMPLATE ART.ANS TOP.ANS\n");
    std::string art, filled;
    for (int i = 0; i < 300; ++i) {
        art += "@C01N:3@|\xB3\r\n";
        filled += "BOB|\xB3\r\n";
    }
    writeFile(board.file("ART.ANS"), art);
    ProgramResult result = runProgram("/usr/bin/env",
                                      {"LD_PRELOAD=" BRENNIK_SHORT_READS, "BRENNIK_TEST_READ_LIMIT=7",
                                       "ASAN_OPTIONS=verify_asan_link_order=0", BRENNIK_BINARY_FOR_TESTS},
                                      board.dir.path);
    EXPECT_EQ(result.status, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(readFile(board.file("TOP.ANS")), filled);
}

TEST(TemplateRun, WhoseReadFailsIsAReadErrorAndTheRunGoesOn) {
    SKIP_WITHOUT_STRACE("make a read of a template fail");
    Board board(smallBoard(), "TEMPLATE ART.ANS TOP.ANS\n");
    writeFile(board.file("ART.ANS"), "@C01N@");
    ProgramResult result = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-P", "ART.ANS", "-e", "trace=pread64", "-e",
                                                           "inject=pread64:error=EIO:when=1"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Read Error on ART.ANS.\n");
    EXPECT_NE(result.standardError.find("brennik: ART.ANS: Input/output error\r\nDone.\r\n"), std::string::npos)
        << result.standardError;
    for (const std::string& name : kRenderings) EXPECT_TRUE(fileExists(board.file(name))) << name;
    EXPECT_FALSE(fileExists(board.file("TOP.ANS")));
}

TEST(TemplateRun, DatesItsFieldsByTheRunAndItsPeriod) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    const std::string art = "@DATE:10@|@PERIOD@|@FROM:10@|@C01V:2@\r\n";
    Board allTime(smallBoard(), "TEMPLATE ART.ANS TOP.ANS\n");
    writeFile(allTime.file("ART.ANS"), art);
    ASSERT_EQ(runOn(allTime, "2026-06-15").status, 0);
    EXPECT_EQ(readFile(allTime.file("TOP.ANS")), "2026-06-15|ALL     |          |75\r\n");

    // The first run of a period starts the history and counts from today;
    // a later one from the first snapshot of the period.
    Board monthly(smallBoard(), "PERIOD MONTH\nTEMPLATE ART.ANS TOP.ANS\nJSON top.json\n");
    writeFile(monthly.file("ART.ANS"), art);
    ASSERT_EQ(runOn(monthly, "2026-06-15").status, 0);
    EXPECT_EQ(readFile(monthly.file("TOP.ANS")), "2026-06-15|MONTH   |2026-06-15|  \r\n");
    ASSERT_EQ(runOn(monthly, "2026-06-20").status, 0);
    EXPECT_EQ(readFile(monthly.file("TOP.ANS")), "2026-06-20|MONTH   |2026-06-15|  \r\n");
    EXPECT_NE(readFile(monthly.file("top.json")).find("\"from\": \"2026-06-15\""), std::string::npos);
}

struct FailedCase : NamedCase {
    std::function<void(const Board&)> setUp;
    std::string control;  // its TEMPLATE line, and the file it leaves as it was
    std::string kept;
    std::string message;
    std::string cause;
};

class FailedTemplate : public testing::TestWithParam<FailedCase> {};

// A template or its bulletin that cannot be had is told at its turn as a
// bulletin is, and ends the run with status 1 once every other file is
// written: the grid, the JSON file and the other templates' bulletins.
TEST_P(FailedTemplate, FailsTheRunAndEveryOtherFileIsWritten) {
    Board board(smallBoard(), "TITLE Top\nJSON top.json\n" + GetParam().control + "TEMPLATE GOOD.TPL GOOD.ANS\n");
    writeFile(board.file("GOOD.TPL"), "@U01N:5@");
    GetParam().setUp(board);
    std::string kept = GetParam().kept.empty() ? "" : readFile(board.file(GetParam().kept));
    // A FIFO is not waited for: a run that hangs is killed and fails the test.
    TimedRun result = runBrennikWithin(board.dir.path, {}, 60);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, GetParam().message);
    EXPECT_NE(result.standardError.find("\r\nbrennik: " + GetParam().cause + "\r\nDone.\r\n"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(readFile(board.file("GOOD.ANS")), "CAROL");
    EXPECT_TRUE(fileExists(board.file("top.json")));
    const Bulletins grid = topGrid();
    for (const auto& [name, bytes] : grid.files) EXPECT_EQ(readFile(board.file(name)), bytes) << name;
    if (!GetParam().kept.empty()) {
        EXPECT_EQ(readFile(board.file(GetParam().kept)), kept);
    }
    for (const char* scratch : {"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"}) EXPECT_FALSE(fileExists(board.file(scratch)));
}

const auto kNothingMore = [](const Board&) {};

INSTANTIATE_TEST_SUITE_P(
    Runs, FailedTemplate,
    testing::Values(
        FailedCase{"TemplateLargerThan64KiB",
                   [](const Board& b) {
                       writeFile(b.file("BIG.ANS"), std::string(64 * 1024 + 1, 'x'));
                       writeFile(b.file("BIGOUT.ANS"), "last night's");
                   },
                   "TEMPLATE big.ans BIGOUT.ANS\n", "BIGOUT.ANS", "Read Error on big.ans.\n",
                   "big.ans: larger than 64 KiB, the most a template holds"},
        FailedCase{"TemplateMissing", kNothingMore, "TEMPLATE NONE.ANS OUT.ANS\n", "", "Open failure on NONE.ANS.\n",
                   "NONE.ANS: No such file or directory"},
        FailedCase{"TemplateADirectory", [](const Board& b) { ::mkdir(b.file("ART").c_str(), 0755); },
                   "TEMPLATE ART OUT.ANS\n", "", "Open failure on ART.\n", "ART: Is a directory"},
        FailedCase{"TemplateAFifoNoOneWritesIsNotWaitedFor",
                   [](const Board& b) { ::mkfifo(b.file("ART.ANS").c_str(), 0644); }, "TEMPLATE ART.ANS OUT.ANS\n", "",
                   "Open failure on ART.ANS.\n", "ART.ANS: not a regular file"},
        FailedCase{"BulletinsDirectoryMissing", [](const Board& b) { writeFile(b.file("ART.ANS"), "@C01N@"); },
                   "TEMPLATE ART.ANS nodir/OUT.ANS\n", "", "Open error on nodir/OUT.ANS.\n",
                   "nodir/OUT.ANS: No such file or directory"},
        FailedCase{"BulletinReadOnly",
                   [](const Board& b) {
                       writeFile(b.file("ART.ANS"), "@C01N@");
                       writeFile(b.file("OUT.ANS"), "read only");
                       ::chmod(b.file("OUT.ANS").c_str(), 0444);
                   },
                   "TEMPLATE ART.ANS OUT.ANS\n", "OUT.ANS", "Open error on OUT.ANS.\n", "OUT.ANS: Permission denied"},
        FailedCase{"BulletinOverItsOwnTemplate", [](const Board& b) { writeFile(b.file("ART.ANS"), "@C01N@"); },
                   "TEMPLATE ART.ANS art.ans\n", "ART.ANS", "Open error on art.ans.\n",
                   "art.ans: it is one of the run's templates"},
        FailedCase{"BulletinOverAnotherTemplate", [](const Board& b) { writeFile(b.file("ART.ANS"), "@C01N@"); },
                   "TEMPLATE ART.ANS good.tpl\n", "GOOD.TPL", "Open error on good.tpl.\n",
                   "good.tpl: it is one of the run's templates"}),
    caseName);

// A control file another account may change could otherwise have a run of
// root copy any file it reads into the board: such a template must lie in
// the board, and its bulletin too.
TEST(TemplateRun, OfAControlFileOthersMayChangeStaysInTheBoard) {
    TempDir elsewhere;
    writeFile(elsewhere.file("SECRET.ANS"), "not for callers");
    Board board(smallBoard(), "TEMPLATE " + elsewhere.file("SECRET.ANS") + " SHOWN.ANS\nTEMPLATE ART.ANS " +
                                  elsewhere.file("OUT.ANS") + "\nTEMPLATE ART.ANS IN.ANS\n");
    ASSERT_EQ(::chmod(board.file("BRENNIK.CTL").c_str(), 0666), 0);
    writeFile(board.file("ART.ANS"), "@C01N@");
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on " + elsewhere.file("SECRET.ANS") + ".\nOpen error on " +
                                         elsewhere.file("OUT.ANS") + ".\n");
    const std::string untrusted = ": the control file may be changed by another account\r\n";
    EXPECT_NE(result.standardError.find("brennik: " + elsewhere.file("SECRET.ANS") + untrusted), std::string::npos)
        << result.standardError;
    EXPECT_NE(result.standardError.find("brennik: " + elsewhere.file("OUT.ANS") + untrusted), std::string::npos);
    EXPECT_FALSE(fileExists(board.file("SHOWN.ANS")));
    EXPECT_EQ(readFile(board.file("IN.ANS")), "BOB   ");
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{"SECRET.ANS"});
}

struct CheckCase : NamedCase {
    std::function<void(const Board&)> setUp;
    std::string control;
    std::string told;
    std::vector<std::string> arguments = {};
};

class TemplateCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(TemplateCheck, TellsWhatARunWouldPassOverAndWritesNothing) {
    Board board(smallBoard(), GetParam().control);
    GetParam().setUp(board);
    std::vector<std::string> before = board.files();
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    ProgramResult result = board.run(arguments);
    EXPECT_EQ(result.standardOutput, GetParam().told);
    EXPECT_EQ(result.status, GetParam().told.empty() ? 0 : 1);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(board.files(), before);
}

std::function<void(const Board&)> withArt(std::string name, std::string art) {
    return [=](const Board& b) { writeFile(b.file(name), art); };
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateCheck,
    testing::Values(
        CheckCase{"NothingToTell", withArt("ART.ANS", "\x1B[2J@C01N:20@ @TITLE:58@\r\n@D20V@ a@@b\r\n"),
                  "TEMPLATE ART.ANS TOP.ANS\n", ""},
        // Each finding with the template's name as the control file gives it.
        CheckCase{"WhatTheTemplateHolds",
                  withArt("ART.ANS", "@FOO@ @c01n:9@\r\n\x1B[75C@C01N:9@\r\n@C15N@ @C01N:0@\r\n@C01N"),
                  "; the podium\nTEMPLATE art.ans TOP.ANS\n",
                  "art.ans:1: unknown field \"@FOO@\", copied as it stands\n"
                  "art.ans:1: unknown field \"@c01n:9@\", copied as it stands (did you mean \"@C01N:9@\"?)\n"
                  "art.ans:2: field \"@C01N:9@\" runs to column 84, past column 80\n"
                  "art.ans:3: field \"@C15N@\": the run lists 10 users (-U), rank 15 stays blank\n"
                  "art.ans:3: field \"@C01N:0@\": width 0 is not 1 to 80, copied as it stands\n"
                  "art.ans:4: field \"@C01N\" cut short by the end of the file, copied as it stands\n",
                  {"-U", "10"}},
        CheckCase{"ARankTheListHas", withArt("ART.ANS", "@C15N@"), "TEMPLATE ART.ANS TOP.ANS\n", ""},
        CheckCase{"AvatarColumnsAreNotCounted", withArt("ART.BBS", "\x16\x01\x1E" + std::string(79, 'x') + "@C01N:9@"),
                  "TEMPLATE ART.BBS TOP.BBS\n", ""},
        CheckCase{"EveryTemplateInItsTurn", [](const Board& b) {
                      writeFile(b.file("ONE.ANS"), "@X@");
                      writeFile(b.file("TWO.ANS"), "\r\n@Y@");
                  },
                  "TEMPLATE ONE.ANS 1.ANS\nTEMPLATE TWO.ANS 2.ANS\nTITEL x\n",
                  "BRENNIK.CTL:3: unknown keyword \"TITEL\" (did you mean TITLE?)\n"
                  "ONE.ANS:1: unknown field \"@X@\", copied as it stands\n"
                  "TWO.ANS:2: unknown field \"@Y@\", copied as it stands\n"},
        CheckCase{"ATemplateTooLarge", withArt("BIG.ANS", std::string(64 * 1024 + 1, '@')), "\nTEMPLATE big.ans TOP.ANS\n",
                  "BRENNIK.CTL:2: TEMPLATE \"big.ans\" cannot be read: larger than 64 KiB, the most a template holds\n"},
        CheckCase{"ATemplateMissing", [](const Board&) {}, "TEMPLATE NONE.ANS TOP.ANS\n",
                  "BRENNIK.CTL:1: TEMPLATE \"NONE.ANS\" cannot be read: No such file or directory\n"},
        // A run tells only the template it cannot read, never its
        // bulletin's place: so does the check.
        CheckCase{"ATemplateMissingWhoseBulletinWouldLandOnTheUserFile", [](const Board&) {},
                  "TEMPLATE NONE.ANS user.dat\n",
                  "BRENNIK.CTL:1: TEMPLATE \"NONE.ANS\" cannot be read: No such file or directory\n"},
        CheckCase{"ItsBulletinsDirectoryMissing", withArt("ART.ANS", "@C01N@"), "TEMPLATE ART.ANS nodir/TOP.ANS\n",
                  "BRENNIK.CTL:1: TEMPLATE: directory \"nodir\" not found\n"},
        CheckCase{"ItsBulletinOverItsTemplate", withArt("ART.ANS", "@C01N@"), "TEMPLATE ART.ANS art.ans\n",
                  "BRENNIK.CTL:1: TEMPLATE: art.ans: it is one of the run's templates\n"},
        CheckCase{"ALineWithoutAnOutput", withArt("ART.ANS", "@C01N@"), "TEMPLATE ART.ANS\n",
                  "BRENNIK.CTL:1: TEMPLATE \"ART.ANS\" without an output: ignored\n"}),
    caseName);

// A caller's terminal, as Debian's python3-pyte emulates one: the 25 lines
// of 80 characters it shows after the file, in UTF-8.
struct Screen {
    std::vector<std::string> lines;
    std::string cursor;
};

std::optional<Screen> screenOf(const std::string& path, std::string& why) {
    ProgramResult shown = runProgram("/usr/bin/python3", {BRENNIK_SUPPORT_DIR "/terminal_screen.py", path}, "/");
    if (shown.status == 77 || shown.status == 127) {
        why = "no python3-pyte here to emulate a terminal: " + shown.standardOutput;
        return std::nullopt;
    }
    EXPECT_EQ(shown.status, 0) << shown.standardError;
    Screen screen;
    std::size_t at = 0;
    for (std::size_t end; (end = shown.standardOutput.find('\n', at)) != std::string::npos; at = end + 1)
        screen.lines.push_back(shown.standardOutput.substr(at, end - at));
    if (screen.lines.empty()) return std::nullopt;
    screen.cursor = screen.lines.back();
    screen.lines.pop_back();
    EXPECT_EQ(screen.lines.size(), 25u);
    return screen;
}

// A line of the screen: texts at their columns (from 1), blanks elsewhere;
// columns count characters, not bytes.
std::string screenLine(const std::vector<std::pair<std::size_t, std::string>>& texts) {
    std::string line;
    std::size_t column = 1;
    for (const auto& [at, text] : texts) {
        line += std::string(at - column, ' ') + text;
        column = at;
        for (char c : text) column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return line + std::string(81 - column, ' ');
}

TEST(TemplateOnATerminal, ShowsEachFieldWhereTheArtPutIt) {
    Board board(smallBoard(), "TEMPLATE ART/SCREEN.ANS SHOWN.ANS\n");
    ASSERT_EQ(::mkdir(board.file("ART").c_str(), 0755), 0);
    writeFile(board.file("ART/SCREEN.ANS"),
              "\x1B[0m\x1B[2J"
              "\x1B[3;10H\x1B[1;33m@C01N:12@\x1B[0m\x1B[5C|@C01V:5@|"
              "\x1B[10;70H\x1B[7m@D01V:8@\x1B[0m"
              "\x1B[12;1H\xC9\xCD@U01N:6@\xCD\xBB\r\n"
              "\xBA @@ @C02N:8@ @C09N:4@\xBA\r\n"
              "\x1B[1;80H@C01V:1@");
    ASSERT_EQ(board.run().status, 0);
    std::string why;
    auto screen = screenOf(board.file("SHOWN.ANS"), why);
    if (!screen) GTEST_SKIP() << why;
    std::vector<std::string> expected(25, std::string(80, ' '));
    expected[0] = screenLine({{80, "*"}});
    expected[2] = screenLine({{10, "BOB         "}, {27, "|   75|"}});
    expected[9] = screenLine({{70, "  70000K"}});
    expected[11] = screenLine({{1, "\xE2\x95\x94\xE2\x95\x90" "CAROL \xE2\x95\x90\xE2\x95\x97"}});  // ╔═CAROL ═╗
    expected[12] = screenLine({{1, "\xE2\x95\x91 @ ALICE        \xE2\x95\x91"}});                 // ║ @ ALICE ... ║
    EXPECT_EQ(screen->lines, expected);
}

// The demo's podium as a caller sees it: the art where it was drawn, each
// name and count where its field stood, the whole on one 80x25 screen.
TEST(TemplateOnATerminal, ShowsTheDemosPodium) {
    const std::string demo = BRENNIK_EXAMPLES_DIR "/demo";
    Board board(tools::parseUserDescription(readFile(demo + "/users.txt")), readFile(demo + "/PODIUM.CTL"));
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(board.file("art").c_str(), 0755), 0);
    ProgramResult made = runProgram("/bin/sh", {BRENNIK_EXAMPLES_DIR "/demo-art.sh", demo + "/podium-art.txt",
                                                board.file("art/PODIUM.ANS")}, "/");
    ASSERT_EQ(made.status, 0) << made.standardError;
    ProgramResult result = board.run();
    ASSERT_EQ(result.status, 0) << result.standardOutput;
    std::string why;
    auto art = screenOf(board.file("art/PODIUM.ANS"), why);
    if (!art) GTEST_SKIP() << why;
    auto shown = screenOf(board.file("bullets/podium.ans"), why);
    ASSERT_TRUE(shown);
    // Lines without a field are the art's, up to the first line whose
    // fields, as written, are wider than the screen.
    for (std::size_t line : std::initializer_list<std::size_t>{0, 1, 2, 3, 5, 9, 10, 11, 12})
        EXPECT_EQ(shown->lines[line], art->lines[line]) << line + 1;
    std::string ground;
    for (int i = 0; i < 25; ++i) ground += "\xE2\x96\x80";  // ▀
    EXPECT_EQ(shown->lines[14], screenLine({{2, ground}, {28, ground}, {54, ground}}));
    EXPECT_EQ(shown->lines[23], std::string(80, ' '));
    EXPECT_NE(shown->lines[0].find("\xE2\x96\x88"), std::string::npos);  // the block letters
    const std::string title = "  The Lighthouse BBS  -  Top Users of All Time                as of ";
    ASSERT_EQ(shown->lines[4].substr(0, title.size()), title);
    EXPECT_EQ(shown->lines[4].size(), title.size() + 12);  // the date, and two blanks
    EXPECT_EQ(shown->lines[6], screenLine({{2, "1 Jim Halloran"}, {28, "1 Ruth Abernathy"}, {54, "1 Jim Halloran"}}));
    EXPECT_EQ(shown->lines[7], screenLine({{2, "2 Ruth Abernathy"}, {28, "2 Jim Halloran"}, {54, "2 Pete \"Modem\" Doyle"}}));
    EXPECT_EQ(shown->lines[8],
              screenLine({{2, "3 Pete \"Modem\" Doyle"}, {28, "3 Pete \"Modem\" Doyle"}, {54, "3 Oscar Delacroix"}}));
    // The counts on the steps of the podiums, the first in the middle.
    EXPECT_EQ(shown->lines[13], screenLine({{5, "1512"}, {14, "1874"}, {22, "1409"}, {29, "30577K"}, {38, "41230K"},
                                            {46, "28811K"}, {55, "15002K"}, {64, "20318K"}, {72, "11204K"}}));
    EXPECT_EQ(shown->lines[15], screenLine({{2, " 4 Sally Nguyen      1288"},
                                            {28, " 4 Sally Nguyen    22908K"},
                                            {54, " 4 Ruth Abernathy   9840K"}}));
    EXPECT_EQ(shown->lines[21], screenLine({{2, "10 Ivan Petrov        876"},
                                            {28, "10 Oscar Delacroix 13340K"},
                                            {54, "10 Sally Nguyen     3011K"}}));
    EXPECT_EQ(shown->lines[22], screenLine({{3, "Ranked by Brennik 3.0 from the board's USER.DAT, over the period ALL"}}));
    EXPECT_EQ(shown->cursor, "cursor 24 1");
}

const std::string kViewer = BRENNIK_VIEW_BINARY_FOR_TESTS;

// The viewer shows a template's bulletin as it shows any bulletin, and makes
// a page of it, titled by its name.
TEST(TemplateInTheViewer, IsShownAndMadeAPage) {
    Board board(smallBoard(), "TEMPLATE ART.ANS TOP.ANS\n");
    writeFile(board.file("ART.ANS"), "\x1B[2J\x1B[1;33;44m@C01N:5@\x1B[0m \xDB @D01V@\r\n");
    ASSERT_EQ(board.run().status, 0);
    ProgramResult shown = runProgram(kViewer, {"-k", "TOP.ANS"}, board.dir.path);
    EXPECT_EQ(shown.status, 0) << shown.standardError;
    EXPECT_NE(shown.standardOutput.find("BOB  "), std::string::npos) << shown.standardOutput;
    EXPECT_NE(shown.standardOutput.find("\xE2\x96\x88 70000K"), std::string::npos);  // the block, as UTF-8
    ProgramResult page = runProgram(kViewer, {"--html", "-o", "top.html", "TOP.ANS"}, board.dir.path);
    EXPECT_EQ(page.status, 0) << page.standardError;
    std::string html = readFile(board.file("top.html"));
    EXPECT_NE(html.find("<title>TOP.ANS</title>"), std::string::npos) << html.substr(0, 400);
    EXPECT_NE(html.find("BOB"), std::string::npos);
    EXPECT_NE(html.find("70000K"), std::string::npos);
}

}  // namespace
}  // namespace brennik::test
