// SPDX-License-Identifier: MIT
// "brennik --check": one line for each line of the control file that a run
// passes over or cuts, and for a user file it could not rank; status 1 when
// there is anything to tell. The check leaves the board exactly as it was,
// and a run of the same control file is as silent about those lines as ever.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

#include "e2e/board.hpp"

namespace brennik::test {
namespace {

// A directory and every entry below it with its kind, mode, times of change
// and content, to show that nothing there was touched.
std::map<std::string, std::string> snapshot(const std::string& directory) {
    // Two snapshots are compared as whole maps, so an entry that was added, removed, renamed or
    // altered between them makes them unequal. The sorted keys make the order in which the
    // directory is walked irrelevant.
    std::map<std::string, std::string> entries;
    // The directory itself comes first because the iterator yields only what lies below it. Its
    // own modification time moves when an entry is made or removed, so even a temporary file that
    // is gone again by the second snapshot can show.
    std::vector<std::string> paths = {directory};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        paths.push_back(entry.path().string());
    for (const std::string& path : paths) {
        // lstat takes a symbolic link as itself, so a link replaced by a file, or by another link,
        // is seen as a change.
        struct stat info {};
        // An entry that cannot be examined is left out of the map. If that happens in one of two
        // snapshots only, the comparison still fails on the missing key.
        if (::lstat(path.c_str(), &info) != 0) continue;
        // The mode holds the file type as well as the permissions. The change time is there
        // because a program can set a modification time back but not this one. The access time
        // stays out, since a check has to read the board's files and reading may move it.
        std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                            std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_nsec);
        // Content is read from regular files only: a directory has none to read this way, and
        // opening a FIFO could block the test.
        if (S_ISREG(info.st_mode)) state += " " + readFile(path);
        // The directory's prefix is cut off, so keys look like "/USER.DAT" and the directory's own
        // key is the empty string.
        entries[path.substr(directory.size())] = state;
    }
    return entries;
}

// A board with the leftovers of earlier runs: a bulletin and an index file.
void withEarlierRun(const Board& board) {
    // A bulletin that a check must neither rewrite nor remove.
    writeFile(board.file("BULLET01.ASC"), "an earlier bulletin");
    writeFile(board.file("CALLS.QDX"), "an index file a failed run left");
}

// One control file and what both programs' modes make of it. The same case feeds two tests: the
// check compares its output with told, and the ordinary run is compared with runSays and, where
// given, with a run of clean.
struct CheckCase : NamedCase {
    std::string control;
    std::string told;                  // the check's standard output, whose status follows from it
    // Three states matter here: nullopt skips the comparison, an empty string says the told lines
    // have no effect at all, and other text is the equivalent control file. The clean text must
    // itself give a check nothing to tell.
    std::optional<std::string> clean;  // a control file that makes a run do the same, told nothing
    // Text here also means that the run must end with status 1, as when a bulletin cannot be
    // opened. Left empty, the run must be silent on standard output and end with 0.
    std::string runSays = "";          // a run's own messages, about the bulletins
};

// Every case is run by both tests below, each on boards of its own, so files written by the
// ordinary run cannot disturb the check.
class Check : public testing::TestWithParam<CheckCase> {};

TEST_P(Check, TellsEachLineARunPassesOverAndWritesNothing) {
    Board board(smallBoard(), GetParam().control);
    withEarlierRun(board);
    // Taken after the leftovers are written and before the program starts: any later write by the
    // test itself would count as a change made by the check.
    auto before = snapshot(board.dir.path);
    ProgramResult result = board.run({"--check"});
    EXPECT_EQ(result.standardOutput, GetParam().told);
    // The status is derived from the text, so a case cannot state the two inconsistently: nothing
    // told is 0, one line or more is 1.
    EXPECT_EQ(result.status, GetParam().told.empty() ? 0 : 1);
    // An ordinary run shows its console on standard error; a check must leave that stream empty
    // even when it has lines to tell.
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(snapshot(board.dir.path), before);
}

TEST_P(Check, LeavesARunOfTheSameFileAsItWas) {
    // No leftovers are put here, unlike in the test above, so the files listed afterwards are the
    // board's own and what the run wrote.
    Board board(smallBoard(), GetParam().control);
    ProgramResult run = board.run();
    EXPECT_EQ(run.standardOutput, GetParam().runSays);
    EXPECT_EQ(run.status, GetParam().runSays.empty() ? 0 : 1);
    // Cases without a clean counterpart end here, having shown only the run's own messages and
    // status.
    if (!GetParam().clean) return;

    // The line as the run takes it, written cleanly: the same bulletins, the
    // same console, and nothing to tell.
    Board clean(smallBoard(), *GetParam().clean);
    ProgramResult cleanRun = clean.run();
    EXPECT_EQ(run.standardOutput, cleanRun.standardOutput);
    EXPECT_EQ(run.standardError, cleanRun.standardError);
    // This must hold before the loop, which takes names from one board and reads them from both.
    // It also catches a bulletin that only one of the two runs wrote.
    ASSERT_EQ(board.files(), clean.files());
    for (const std::string& name : board.files()) {
        // The control files are the one intended difference between the boards, so they are left
        // out of the comparison.
        if (name != "BRENNIK.CTL") {
            EXPECT_EQ(readFile(board.file(name)), readFile(clean.file(name))) << name;
        }
    }
    // A third board, because the clean one now holds a run's bulletins. An equivalent file that
    // still gave the check something to tell would be a wrongly written case, and this shows it.
    Board checked(smallBoard(), *GetParam().clean);
    ProgramResult cleanCheck = checked.run({"--check"});
    EXPECT_EQ(cleanCheck.standardOutput, "");
    EXPECT_EQ(cleanCheck.status, 0);
}

// One character in three bytes. The cases rely on that: it becomes a single "?" and counts as one
// character towards the title's 70.
const std::string kEuro = "\xE2\x82\xAC";
// The literal is split before the "e" because a hex escape takes every hex digit that follows;
// unsplit, the "e" would be read as part of the escape.
const std::string kGruesse = "Gr\xC3\xBC\xC3\x9F" "e";  // Grüße in UTF-8

std::string told(unsigned line, const std::string& text) {
    return "BRENNIK.CTL:" + std::to_string(line) + ": " + text + "\n";
}

// The lengths are chosen to fall on the limits. In TitleCut 66 letters and " Month" make 72
// characters, so 70 stay and "th" is left out. In LongLine "PATH " and 74 letters fill exactly 79,
// so "TITLE Tail" becomes a line of its own. In EverythingALineHasToTell the title has 66 + 1 + 1
// + 3 = 71 characters once the euro sign is a single "?", so only "b" is cut: conversion comes
// before cutting. Changing a repeat count shifts these boundaries and the expected text.
INSTANTIATE_TEST_SUITE_P(
    Lines, Check,
    testing::Values(
        CheckCase{"NothingToTell", "; the board's bulletin\r\nPATH TOP\r\nTITLE Top\r\n\r\nSECFLAGS none\r\n\x1A", "",
                  std::nullopt},
        CheckCase{"UnknownKeyword", "TITEL My BBS\n", told(1, "unknown keyword \"TITEL\" (did you mean TITLE?)"), ""},
        CheckCase{"UnknownWord", "\n  Hello, board\n", told(2, "unknown keyword \"Hello,\""), ""},
        CheckCase{"KeywordJoinedToItsValue", "FRAME=9\nUSERS12\nTITLE12\n",
                  told(1, "unknown keyword \"FRAME=9\" (did you mean FRAME?)") +
                      told(2, "unknown keyword \"USERS12\" (did you mean USERS?)") +
                      told(3, "unknown keyword \"TITLE12\" (did you mean TITLE1?)"),
                  ""},
        // A control file's bytes reach the SysOp's terminal only as "?".
        CheckCase{"ControlBytesInAnUnknownWord", "TIT\x1b[2JLE x\n", told(1, "unknown keyword \"TIT?[2JLE\""), ""},
        CheckCase{"ControlBytesInAValue", "FRAME \x1b]0:owned\a\nSECURITYLVL NORM\x07" "AL\n",
                  told(1, "FRAME \"?]0:owned?\" is not a number, read as 0") +
                      told(2, "SECURITYLVL \"NORM?AL\" is not a privilege name, ignored (did you mean NORMAL?)"),
                  "FRAME 0\n"},
        CheckCase{"KeywordAloneWithoutALineEnd", "TITLE Kept\nPATH",
                  told(2, "PATH without a line end or blank after it is not read"), "TITLE Kept\n"},
        CheckCase{"ColourName", "FRAME lightred\n",
                  told(1, "FRAME \"lightred\" is not a number, read as 0 (light red is 12)"), "FRAME 0\n"},
        CheckCase{"ColourDigitsThenLetters", "USERS 12abc\n", told(1, "USERS \"12abc\" is not a number, read as 12"),
                  "USERS 12\n"},
        CheckCase{"ColourAbove15", "FRAME 20\n", told(1, "FRAME 20 is not a colour (0 to 15)"), std::nullopt},
        CheckCase{"ColourAsWritten", "TITLE1 -1\n", told(1, "TITLE1 -1 is not a colour (0 to 15)"), std::nullopt},
        CheckCase{"BackgroundAbove7", "BACKGROUND 9\n", told(1, "BACKGROUND 9 is not a background colour (0 to 7)"),
                  std::nullopt},
        CheckCase{"BareColour", "FRAME 9\nFRAME\n",
                  told(2, "FRAME without a value: ANSI colour 3, AVATAR colour unchanged"), std::nullopt},
        CheckCase{"PrivilegeMisspelt", "SECURITYLVL NORMALL\n",
                  told(1, "SECURITYLVL \"NORMALL\" is not a privilege name, ignored (did you mean NORMAL?)"), ""},
        CheckCase{"PrivilegeByItsValue", "SECURITYLVL 0x60\n",
                  told(1, "SECURITYLVL \"0x60\" is not a privilege name, ignored (did you mean WORTHY?)"), ""},
        CheckCase{"BarePrivilege", "SECURITYLVL\n", told(1, "SECURITYLVL without a value: NORMAL is taken"),
                  "SECURITYLVL NORMAL\n"},
        CheckCase{"BarePath", "PATH\n", told(1, "PATH without a value: the bulletins are .ASC, .ANS and .BBS"),
                  std::nullopt},
        CheckCase{"PathEndingInASeparator", "PATH TOP\\\n",
                  told(1, "PATH \"TOP\\\" ends in a separator, which is dropped: the bulletins are TOP.ASC, .ANS "
                          "and .BBS"),
                  "PATH TOP\n"},
        CheckCase{"PathIntoNoDirectory", "PATH nodir/TOP\n", told(1, "PATH: directory \"nodir\" not found"),
                  std::nullopt,
                  "Open error on nodir/TOP.ASC.\nOpen error on nodir/TOP.ANS.\nOpen error on nodir/TOP.BBS.\n"},
        CheckCase{"PathIntoNoDirectoryOverridden", "PATH nodir/TOP\nPATH TOP\n", told(2, "PATH overrides line 1"),
                  "PATH TOP\n"},
        CheckCase{"BareTitle", "TITLE\n", told(1, "TITLE without a value: the title is empty"), ""},
        CheckCase{"TitleCut", "TITLE " + std::string(66, 'x') + " Month\n",
                  told(1, "TITLE cut at 70 characters, \"th\" left out"),
                  "TITLE " + std::string(66, 'x') + " Mon\n"},
        CheckCase{"NoCodePage437Form", "CHARSET UTF-8\nTITLE 5 " + kEuro + " a month\n",
                  told(2, "TITLE: no code page 437 form for \"\xE2\x82\xAC\" (U+20AC), shown as \"?\""),
                  "TITLE 5 ? a month\n"},
        CheckCase{"NotUtf8AndMore", "CHARSET UTF-8\nTITLE \xFF and \xE2\x98\xBA\n",
                  told(2, "TITLE: byte 0xFF is not UTF-8, shown as \"?\" (and 1 more)"), "TITLE ? and ?\n"},
        // A C1 control reaches no terminal, not even in a note.
        CheckCase{"AControlCharacterByItsNumberAlone", "CHARSET UTF-8\nTITLE a\xC2\x9B" "b\n",
                  told(2, "TITLE: no code page 437 form for U+009B, shown as \"?\""), "TITLE a?b\n"},
        CheckCase{"Utf8ReadAsCodePage437", "TITLE " + kGruesse + "\n",
                  told(1, "TITLE is UTF-8, read as code page 437 and shown as \"Gr\u251C\u255D\u251C\u0192e\" "
                          "(CHARSET UTF-8 before it converts it)"),
                  "CHARSET CP437\nTITLE " + kGruesse + "\n"},
        CheckCase{"UnknownCharset", "CHARSET UTF8\n",
                  told(1, "CHARSET \"UTF8\" is unknown, titles read as code page 437 (did you mean UTF-8?)"), ""},
        CheckCase{"BareCharset", "CHARSET\n", told(1, "CHARSET without a value: titles read as code page 437"), ""},
        CheckCase{"LaterLineOverrides", "TITLE Old\nFRAME 9\ntitle New\n", told(3, "TITLE overrides line 1"),
                  "FRAME 9\nTITLE New\n"},
        // A bare USERS changes only the ANSI colour: line 1 still holds the
        // AVATAR one until line 3.
        CheckCase{"OverridesOfPartsOfLines", "USERS 4\nUSERS\nUSERS 6\n",
                  told(2, "USERS without a value: ANSI colour 14, AVATAR colour unchanged") +
                      told(3, "USERS overrides lines 1 and 2"),
                  "USERS 6\n"},
        CheckCase{"LongLine", "PATH " + std::string(74, 'p') + "TITLE Tail\r\nFRAME 9\r\n",
                  told(1, "longer than 79 characters, the rest read as a line of its own"),
                  "PATH " + std::string(74, 'p') + "\nTITLE Tail\nFRAME 9\n"},
        // What the rest of a line sets is the line's own, no override.
        CheckCase{"LongLineSettingTwice", "TITLE " + std::string(73, 't') + "TITLE Tail\n",
                  told(1, "TITLE cut at 70 characters, \"ttt\" left out; longer than 79 characters, the rest read as "
                          "a line of its own"),
                  "TITLE Tail\n"},
        CheckCase{"LongLineTellsOnceAndCountsAsOneLine", "; " + std::string(300, 'c') + "\nTITEL\n",
                  told(1, "longer than 79 characters, the rest read as a line of its own") +
                      told(2, "unknown keyword \"TITEL\" (did you mean TITLE?)"),
                  ""},
        CheckCase{"LongLineWhoseRestIsAComment", "FRAME 9 ; " + std::string(69, 'c') + "; and more\n", "",
                  std::nullopt},
        CheckCase{"LineOf79IsNotLong", "TITLE " + std::string(73, 't') + "\n",
                  told(1, "TITLE cut at 70 characters, \"ttt\" left out"), "TITLE " + std::string(70, 't') + "\n"},
        CheckCase{"EverythingALineHasToTell",
                  "TITLE Old\nCHARSET UTF-8\nTITLE " + std::string(66, 'x') + " " + kEuro + " ab\n",
                  told(3, "TITLE: no code page 437 form for \"\xE2\x82\xAC\" (U+20AC), shown as \"?\"; TITLE cut at 70 "
                          "characters, \"b\" left out; TITLE overrides line 1"),
                  "TITLE " + std::string(66, 'x') + " ? a\n"},
        CheckCase{"AnUnknownPeriod", "PERIOD MONHT\n", told(1, "PERIOD \"MONHT\" is unknown, ignored (did you mean MONTH?)"),
                  ""},
        CheckCase{"TooManyDays", "PERIOD DAYS 40\n", told(1, "PERIOD DAYS \"40\": DAYS takes 1 to 31, ignored"), ""},
        CheckCase{"DaysWithoutANumber", "PERIOD DAYS\n", told(1, "PERIOD DAYS without a number of days, ignored"), ""},
        CheckCase{"ABarePeriod", "PERIOD\n", told(1, "PERIOD without a value: ALL is taken"), ""},
        CheckCase{"LastWithoutItsPeriod", "PERIOD LAST\n", told(1, "PERIOD LAST without MONTH or WEEK, ignored"), ""},
        CheckCase{"LastOfAnUnknownPeriod", "PERIOD LAST MONHT\n",
                  told(1, "PERIOD LAST \"MONHT\" is unknown, ignored (did you mean MONTH?)"), ""},
        CheckCase{"APeriodOverridden", "PERIOD WEEK\nPERIOD MONTH\n", told(2, "PERIOD overrides line 1"), std::nullopt},
        CheckCase{"ABareJson", "JSON\n", told(1, "JSON without a value: no JSON file is written"), ""},
        CheckCase{"AJsonPlaceWithoutItsDirectory", "TITLE x\nJSON nodir/top.json\n",
                  told(2, "JSON: directory \"nodir\" not found"), std::nullopt, "Open error on nodir/top.json.\n"},
        CheckCase{"ABarePage", "PAGE\n", told(1, "PAGE without a value: no page is written"), ""},
        CheckCase{"APagePlaceWithoutItsDirectoryBesideAJsonFiles", "JSON top.json\nPAGE nodir/top.html\n",
                  told(2, "PAGE: directory \"nodir\" not found"), std::nullopt, "Open error on nodir/top.html.\n"},
        CheckCase{"AJsonPlaceInADirectoryThatIsAFile", "JSON USER.DAT/top.json\n",
                  told(1, "JSON: directory \"USER.DAT\" not found"), std::nullopt, "Open error on USER.DAT/top.json.\n"},
        // No directory part to miss: what the run says of the name itself.
        CheckCase{"AJsonPlaceThatIsADirectory", "JSON .\n", told(1, "JSON: Is a directory"), std::nullopt,
                  "Open error on ..\n"},
        CheckCase{"AJsonPlaceThatIsADirectoryBelowOne", "JSON ./..\n", told(1, "JSON: Is a directory"), std::nullopt,
                  "Open error on ./...\n"},
        CheckCase{"LinesInOrder", "FRAME 9\nPATH nodir/TOP\nTITEL\nFRAME 10\n",
                  told(2, "PATH: directory \"nodir\" not found") +
                      told(3, "unknown keyword \"TITEL\" (did you mean TITLE?)") + told(4, "FRAME overrides line 1"),
                  std::nullopt,
                  "Open error on nodir/TOP.ASC.\nOpen error on nodir/TOP.ANS.\nOpen error on nodir/TOP.BBS.\n"}),
    caseName);

// Keeps the example control files free of anything the check would tell, so a new or stricter note
// that applies to them fails here.
TEST(CheckOfTheDemo, TellsNothing) {
    Board board(smallBoard(), readFile(std::string(BRENNIK_EXAMPLES_DIR) + "/demo/BRENNIK.CTL"));
    writeFile(board.file("MONTH.CTL"), readFile(std::string(BRENNIK_EXAMPLES_DIR) + "/demo/MONTH.CTL"));
    // A place in a directory that does not exist is itself told, so this directory has to be there
    // before either control file is checked.
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0777), 0);
    for (const char* control : {"BRENNIK.CTL", "MONTH.CTL"}) {
        // Each file is named with -F, so MONTH.CTL is checked in its own right and not just
        // present beside the default one.
        ProgramResult result = board.run({"--check", "-F", control});
        EXPECT_EQ(result.standardOutput, "") << control;
        EXPECT_EQ(result.status, 0) << control;
    }
}

// The user file's size, as the run sizes its table by it.
struct UserFileCase : NamedCase {
    // The size given to the user file before the check; what counts is how many whole records of
    // 1024 bytes fit in it.
    off_t bytes;
    // The line expected after the control file's, or empty where the number of records is one a
    // run takes.
    std::string told;
};

class CheckOfTheUserFile : public testing::TestWithParam<UserFileCase> {};

TEST_P(CheckOfTheUserFile, TellsARunThatCouldNotRankIt) {
    // The misspelt keyword gives every case one line to tell. The user file's line must therefore
    // come after the control file's, and the status is 1 even for the sizes that are accepted.
    Board board(smallBoard(), "TITEL\n");
    // truncate both shortens and lengthens. A lengthened file reads as zeros in its new part and
    // is normally sparse, so the cases of about 64 MiB cost little disk space.
    ASSERT_EQ(::truncate(board.file("USER.DAT").c_str(), GetParam().bytes), 0);
    ProgramResult result = board.run({"--check"});
    EXPECT_EQ(result.standardOutput, told(1, "unknown keyword \"TITEL\" (did you mean TITLE?)") + GetParam().told);
    EXPECT_EQ(result.status, 1);
}

// The sizes stand on both sides of each limit, and a partial record does not count: 1023 bytes are
// 0 records and 1024 are 1. At the top 65535 * 1024 + 1023 bytes are still 65535 records, and one
// byte more, 65536 * 1024, makes the first number refused.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CheckOfTheUserFile,
    testing::Values(UserFileCase{"Empty", 0, "USER.DAT: 0 records, a run takes 1 to 65535\n"},
                    UserFileCase{"LessThanARecord", 1023, "USER.DAT: 0 records, a run takes 1 to 65535\n"},
                    UserFileCase{"OneRecord", 1024, ""},
                    UserFileCase{"TheMost", 65535 * 1024 + 1023, ""},
                    UserFileCase{"OneTooMany", 65536 * 1024, "USER.DAT: 65536 records, a run takes 1 to 65535\n"}),
    caseName);

// A control file another account could have written steers no bulletin out
// of the board, and the check says so at its PATH line; the same place
// within the board, or the same file trusted, is told nothing.
TEST(CheckOfTrust, TellsAPathOutsideTheBoardThatAnotherAccountsFileMayNotSteer) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the control file to another account here";
    TempDir elsewhere;
    // The same ending serves PATH, JSON and PAGE; only the keyword in front of it differs.
    const std::string untrusted = "outside the board, and the control file may be changed by another account\n";
    // Each pair holds a whole control line, not just a path, and the exact output expected while
    // another account owns the file. The name told hides the helper function of that name inside
    // the loop.
    for (const auto& [path, told] : std::vector<std::pair<std::string, std::string>>{
             {"PATH " + elsewhere.file("TOP"), "BRENNIK.CTL:1: PATH: " + untrusted},
             {"PATH TOP", ""},
             {"JSON " + elsewhere.file("top.json"), "BRENNIK.CTL:1: JSON: " + untrusted},
             {"JSON top.json", ""},
             {"PAGE " + elsewhere.file("top.html"), "BRENNIK.CTL:1: PAGE: " + untrusted}}) {
        // A new board for each pair, so the owner and mode set in one round do not carry over into
        // the next.
        Board board(smallBoard(), path + "\n");
        // Only the control file changes hands; the board's directory and user file stay as they
        // were, so the owner of this one file is what makes the difference.
        ASSERT_EQ(::chown(board.file("BRENNIK.CTL").c_str(), 65534, 65534), 0);
        ProgramResult result = board.run({"--check"});
        EXPECT_EQ(result.standardOutput, told) << path;
        EXPECT_EQ(result.status, told.empty() ? 0 : 1) << path;
        // Root's own, writable by no one else: steers anywhere.
        ASSERT_EQ(::chown(board.file("BRENNIK.CTL").c_str(), 0, 0), 0);
        // Ownership alone is not enough: the mode is set explicitly so that neither the group nor
        // others may write to the file, whatever mode it was created with.
        ASSERT_EQ(::chmod(board.file("BRENNIK.CTL").c_str(), 0644), 0);
        // The same board and the same line as before, so the untrusted places must now go untold
        // purely because of the file's owner and mode.
        result = board.run({"--check"});
        EXPECT_EQ(result.standardOutput, "") << path;
        EXPECT_EQ(result.status, 0) << path;
    }
    // Ten checks have named or passed by this directory by now, and none may have made a file
    // there, not even while the control file was trusted.
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{});
}

// Where --check stands among the run's arguments: anywhere but as the value
// of -U or -F, beside five arguments of the run at most.
struct CheckArgumentsCase : NamedCase {
    std::vector<std::string> arguments;
    int status;
    std::string standardOutput;
    // When true, standard error must hold something and the board is not compared with its earlier
    // state, as a run is not held to leaving it untouched.
    bool console = false;  // a run, not a check: the console is shown
};

class CheckArguments : public testing::TestWithParam<CheckArgumentsCase> {};

// The name is in capitals although some cases pass "other.ctl": the program turns the argument
// into capitals before it opens and reports the file.
const std::string kOtherTold = "OTHER.CTL:1: unknown keyword \"TITEL\" (did you mean TITLE?)\n";

TEST_P(CheckArguments, AreTheRunsWithTheCheckAmongThem) {
    // The default control file has nothing to tell, so an expected line can only come from
    // OTHER.CTL, which proves that -F was honoured beside --check.
    Board board(smallBoard(), "FRAME 9\n");
    writeFile(board.file("OTHER.CTL"), "TITEL\n");
    auto before = snapshot(board.dir.path);
    ProgramResult result = board.run(GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standardOutput, GetParam().standardOutput);
    // Holds for failures too: a check refused for its arguments reports on standard output and
    // leaves standard error empty.
    EXPECT_EQ(result.standardError.empty(), !GetParam().console);
    if (!GetParam().console) {
        EXPECT_EQ(snapshot(board.dir.path), before);
    }
}

// The limit counts the arguments without --check: "-S -U 30 -F OTHER.CTL" is five and passes, and
// a second -S makes six and is refused. In the last two cases --check is taken as the value of the
// option before it, so the program looks for a control file named "--CHECK" or rejects the list
// length.
INSTANTIATE_TEST_SUITE_P(
    Placements, CheckArguments,
    testing::Values(
        CheckArgumentsCase{"Alone", {"--check"}, 0, ""},
        CheckArgumentsCase{"FirstWithAControlFile", {"--check", "-F", "other.ctl"}, 1, kOtherTold},
        CheckArgumentsCase{"LastWithAControlFile", {"-f", "other.ctl", "--check"}, 1, kOtherTold},
        CheckArgumentsCase{"BesideFiveArguments", {"-S", "-U", "30", "--check", "-F", "OTHER.CTL"}, 1, kOtherTold},
        CheckArgumentsCase{"BesideSixArguments", {"--check", "-S", "-U", "30", "-F", "OTHER.CTL", "-S"}, 1,
                           "\n\aError:  Invalid Number of Arguments.\n"},
        CheckArgumentsCase{"WithAnInvalidListLength", {"--check", "-U", "5"}, 1,
                           "\n\aError:  Users Argument is Invalid!\n"},
        CheckArgumentsCase{"WithAMissingControlFile", {"--check", "-F", "NONE.CTL"}, 1,
                           "Error Opening Control File - NONE.CTL.\n"},
        CheckArgumentsCase{"Twice", {"--check", "--check"}, 1, "\n\aError: Invalid Arguments in Command Line.\n"},
        CheckArgumentsCase{"AsTheValueOfFIsAControlFilesName", {"-F", "--check"}, 1,
                           "Error Opening Control File - --CHECK.\n", true},
        CheckArgumentsCase{"AsTheValueOfUIsAListLength", {"-U", "--check"}, 1,
                           "\n\aError:  Users Argument is Invalid!\n", true}),
    caseName);

// The usage screen's option asks for help, which a check gives as --help does.
TEST(CheckArgumentsWithTheUsageScreensOption, GiveTheHelp) {
    Board board;
    // The expected text is taken from the program itself, so the help can be reworded without
    // touching this test.
    ProgramResult help = runProgram(BRENNIK_BINARY_FOR_TESTS, {"--help"}, board.dir.path);
    ProgramResult result = board.run({"--check", "-?"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, help.standardOutput);
    EXPECT_EQ(result.standardError, "");
}

TEST(CheckWithoutAUserFile, EndsAsTheRunDoes) {
    Board board;
    // The control file stays in place, so the missing user file is the one thing that can end the
    // check.
    ASSERT_EQ(::unlink(board.file("USER.DAT").c_str()), 0);
    ProgramResult result = board.run({"--check"});
    EXPECT_EQ(result.status, 1);
    // The whole output is this one message: no line about the number of records is added for a
    // file that could not be opened.
    EXPECT_EQ(result.standardOutput, "Open failure on USER.DAT.\n");
    EXPECT_EQ(result.standardError, "");
}

}  // namespace
}  // namespace brennik::test
