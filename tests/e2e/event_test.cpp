// SPDX-License-Identifier: MIT
// The nightly event as the package installs it, run on boards made by the
// record builder: quiet on success, one line on standard error on failure,
// names taken from where it was started, its log kept safe from other
// accounts and whole per run, and the journal's way without a log file.

#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ctime>
#include <optional>
#include <ostream>
#include <utility>

#include "e2e/board.hpp"
#include "e2e/host.hpp"

namespace brennik::test {
namespace {

// Runs the installed event script through a shell and checks what a scheduler or SysOp would see:
// its exit status, the line on standard error, the dated log or the block on standard output, and
// the files on the board. Most tests make a board and a log directory, start the event and split
// its block into lines. Failures are brought about by small wrapper scripts handed over with -b,
// some of which run brennik under strace with injected errors. Tests that must know the log's name
// beforehand fix the date with faketime, and those that need a tool the machine lacks are skipped.
const std::string kEvent = BRENNIK_INSTALLED_PREFIX "/bin/brennik-event";

// The local date as the log's name carries it, such as 2026-06-15: ten characters and the
// terminating null, which the buffer of 16 holds.
std::string today() {
    std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    return date;
}

// Splits at newlines and drops them. A final newline adds no empty last line, but blank lines
// within the text are kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty list, so
// check the size before using front() or back().
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The event, installed, with the installed brennik first on PATH, started
// in a directory of the test's choosing; from another directory of the
// installed programs where one is given.
ProgramResult runEvent(const std::string& from, std::vector<std::string> arguments,
                       const std::string& programs = BRENNIK_INSTALLED_PREFIX "/bin") {
    std::string script = "PATH=\"$1:$PATH\" && shift && exec \"$0\" \"$@\"";
    std::vector<std::string> shell = {"-c", script, programs + "/brennik-event", programs};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", shell, from);
}

// The installed programs copied where every account may run them, for an
// event that becomes the board's owner: the build itself may lie where no
// other account may look (a checkout in a private directory).
struct ProgramsForEveryone {
    TempDir dir;
    ProgramsForEveryone() {
        EXPECT_EQ(::chmod(dir.path.c_str(), 0755), 0);
        for (const char* name : {"brennik", "brennik-view", "brennik-event"}) {
            writeFile(dir.file(name), readFile(std::string(BRENNIK_INSTALLED_PREFIX "/bin/") + name));
            EXPECT_EQ(::chmod(dir.file(name).c_str(), 0755), 0);
        }
    }
};

// The one log in the directory, which must be dated the day a run began or
// ended (a run may cross midnight): its name.
std::string theLog(const std::string& logs, const std::string& before, const std::string& after) {
    std::vector<std::string> names = listDirectory(logs);
    EXPECT_EQ(names.size(), 1u);
    // A failed EXPECT does not end the function, so this return keeps names[0] from being read out
    // of an empty list.
    if (names.size() != 1) return "";
    EXPECT_TRUE(names[0] == "brennik-" + before + ".log" || names[0] == "brennik-" + after + ".log") << names[0];
    return names[0];
}

// The date is taken before and after the run, so that a run across midnight still finds its log
// under one of the two names.
TEST(NightlyEvent, IsQuietOnSuccessAndLogsTheRunUnderItsDate) {
    Board board;
    TempDir logs;
    std::string before = today();
    // What follows the board directory is meant for brennik, so -U 12 must turn up in the block's
    // first line.
    ProgramResult result = runEvent("/", {"-l", logs.path, board.dir.path, "-U", "12"});
    std::string after = today();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    std::string name = theLog(logs.path, before, after);
    std::vector<std::string> log = linesOf(readFile(logs.file(name)));
    ASSERT_GE(log.size(), 4u);
    // The prefix "brennik-" is eight characters long, so substr(8, 10) takes the date out of the
    // name. With the "== " before it that makes the 13 characters compared.
    EXPECT_EQ(log.front().substr(0, 13), "== " + name.substr(8, 10));
    EXPECT_NE(log.front().find("brennik -U 12 in " + board.dir.path), std::string::npos) << log.front();
    EXPECT_EQ(log.back(), "== exit status 0");
    // The console's progress, one line a phase.
    for (const char* line : {"Processing Callers          4 Users Processed.", "Building Bulletin Files...Done."})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    // The twelve rows asked for enter the size: (6 + 12) * 81 + 52 = 1510 bytes.
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")).size(), (6 + 12) * 81 + 52u);
    // Private: no one else may read it, nor lock it.
    struct stat info {};
    ASSERT_EQ(::stat(logs.file(name).c_str(), &info), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so a stray one of
    // those would fail the comparison too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}


struct FailureCase : NamedCase {
    std::string control;
    std::vector<std::string> options;
    // How brennik is started: the shell line before its name and arguments
    // ("exec" unless given), and whether the board has run once.
    std::string wrapper;
    bool ranBefore;
    std::string told;  // the failure line's end: every message, each with its cause
};

// Carries the cases of the table below; each case makes its own board, logs and wrapper, so they
// share nothing.
class NightlyEventFailures : public testing::TestWithParam<FailureCase> {};

// The failure line carries every message of the run with its cause, wherever
// the message stood among the console's progress.
TEST_P(NightlyEventFailures, SayOnStandardErrorEveryMessageOfTheRunAndWhy) {
    const FailureCase& c = GetParam();
    if (c.wrapper.find("strace") != std::string::npos) SKIP_WITHOUT_STRACE("make the run's calls fail");
    Board board(smallBoard(), c.control);
    if (c.ranBefore) {
        ASSERT_EQ(board.run().status, 0);
    }
    if (c.name == std::string("NoUserFile")) {
        ASSERT_EQ(::unlink(board.file("USER.DAT").c_str()), 0);
    }
    TempDir logs, tools;
    writeFile(tools.file("brennik"),
              "#!/bin/sh\n" + (c.wrapper.empty() ? "exec" : c.wrapper) + " \"" BRENNIK_BINARY_FOR_TESTS "\" \"$@\"\n");
    ASSERT_EQ(::chmod(tools.file("brennik").c_str(), 0755), 0);
    std::vector<std::string> arguments = {"-b", tools.file("brennik"), "-l", logs.path, board.dir.path};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramResult result = runEvent("/", arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path + ": exit status 1: " + c.told + "\n");
    std::vector<std::string> log = linesOf(readFile(logs.file(listDirectory(logs.path).at(0))));
    EXPECT_EQ(log.back(), "== exit status 1");
}

// A sanitized brennik cannot look for leaks under a tracer.
const std::string kStraceQuietly = "ASAN_OPTIONS=detect_leaks=0 exec strace -o /dev/null --quiet=path-resolution";

INSTANTIATE_TEST_SUITE_P(
    Runs, NightlyEventFailures,
    testing::Values(
        FailureCase{"NoUserFile", "", {}, "", false, "Open failure on USER.DAT. (No such file or directory)"},
        FailureCase{"UserFileRefused", "", {}, kStraceQuietly + " -P USER.DAT -e inject=openat:error=EACCES", false,
                    "Open failure on USER.DAT. (Permission denied); the board is root's and the event ran as root"},
        FailureCase{"MissingControlFile", "", {"-F", "BAD.CTL"}, "", false,
                    "Error Opening Control File - BAD.CTL. (No such file or directory)"},
        FailureCase{"ReadOnlyBoard", "", {}, kStraceQuietly + " -P CALLS.QDX -e inject=linkat:error=EROFS", false,
                    "Open failure on CALLS.QDX. (Read-only file system)"},
        // After the pass's progress text, on the console's same line: the
        // disk full as the index file is given its name.
        FailureCase{"FullDiskUnderTheIndex", "", {}, kStraceQuietly + " -P CALLS.QDX -e inject=linkat:error=ENOSPC", false,
                    "Open failure on CALLS.QDX. (No space left on device)"},
        FailureCase{"BulletinsPastTheFileSizeLimit", "", {"-U", "64000"}, "ulimit -f 1; exec", false,
                    "Write Error on BULLET01.ASC. (File too large); Write Error on BULLET01.ANS. (File too large); "
                    "Write Error on BULLET01.BBS. (File too large)"},
        FailureCase{"ModesThatMayNotBeSet", "", {}, kStraceQuietly + " -e inject=fchmod:error=EPERM", true,
                    "Write Error on BULLET01.ASC. (Operation not permitted); Write Error on BULLET01.ANS. "
                    "(Operation not permitted); Write Error on BULLET01.BBS. (Operation not permitted)"},
        FailureCase{"BulletinsThatCannotBeMade", "PATH nodir/TOP\n", {}, "", false,
                    "Open error on nodir/TOP.ASC. (No such file or directory); Open error on nodir/TOP.ANS. (No "
                    "such file or directory); Open error on nodir/TOP.BBS. (No such file or directory)"},
        FailureCase{"AWrongArgument", "", {"-U", "5"}, "", false, "Error:  Users Argument is Invalid!"}),
    caseName);

// Both relative names must be resolved against the directory the event was started in, not the
// board's, although brennik works inside the board.
TEST(NightlyEvent, TakesARelativeBoardAndLogFromWhereItWasStarted) {
    TempDir top;
    ASSERT_EQ(::mkdir(top.file("bbs").c_str(), 0755), 0);
    writeFile(top.file("bbs/USER.DAT"), tools::buildUserFile(smallBoard()));
    writeFile(top.file("bbs/BRENNIK.CTL"), "");
    ProgramResult defaultLog = runEvent(top.path, {"bbs"});
    EXPECT_EQ(defaultLog.status, 0) << defaultLog.standardError;
    // Without -l the log goes into a directory named logs on the board, which the event makes
    // itself.
    EXPECT_EQ(listDirectory(top.file("bbs/logs")).size(), 1u);
    ProgramResult ownLog = runEvent(top.path, {"-l", "eventlogs", "bbs"});
    EXPECT_EQ(ownLog.status, 0) << ownLog.standardError;
    EXPECT_EQ(listDirectory(top.file("eventlogs")).size(), 1u);
    // An exact listing: a log directory resolved against the wrong place would be missing here.
    EXPECT_EQ(listDirectory(top.path), (std::vector<std::string>{"bbs", "eventlogs"}));
}

TEST(NightlyEvent, WritesTheBlockOnStandardOutputForTheJournal) {
    Board board(smallBoard(), "PATH nodir/TOP\n");
    ProgramResult result = runEvent("/", {"-l", "-", board.dir.path});
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> block = linesOf(result.standardOutput);
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block.front().substr(0, 3), "== ");
    EXPECT_EQ(block.back(), "== exit status 1");
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path +
                                        ": exit status 1: Open error on nodir/TOP.ASC. (No such file or directory); "
                                        "Open error on nodir/TOP.ANS. (No such file or directory); Open error on "
                                        "nodir/TOP.BBS. (No such file or directory)\n");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

TEST(NightlyEvent, SaysSoWhenThereIsNoBoard) {
    TempDir logs;
    ProgramResult result = runEvent("/", {"-l", logs.path, logs.file("nowhere")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: " + logs.file("nowhere") + ": no board directory\n");
    EXPECT_EQ(listDirectory(logs.path), std::vector<std::string>{});
}

// ---- The block ----------------------------------------------------------------

// Each message stands in the block where it was given, as on a screen: the
// first on the console's line it interrupted, each before the console's line
// of its cause.
TEST(NightlyEvent, PutsEachMessageBeforeItsCauseInTheBlock) {
    Board board(smallBoard(), "PATH nodir/TOP\n");
    ProgramResult result = runEvent("/", {"-l", "-", board.dir.path});
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> block = linesOf(result.standardOutput);
    std::vector<std::string> expected = {"Building Bulletin Files...Open error on nodir/TOP.ASC.",
                                         "brennik: nodir/TOP.ASC: No such file or directory",
                                         "Open error on nodir/TOP.ANS.",
                                         "brennik: nodir/TOP.ANS: No such file or directory",
                                         "Open error on nodir/TOP.BBS.",
                                         "brennik: nodir/TOP.BBS: No such file or directory",
                                         "Done.",
                                         "== exit status 1"};
    ASSERT_GE(block.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(block.end() - static_cast<std::ptrdiff_t>(expected.size()), block.end()),
              expected);
}

// Names with blanks and quotes reach brennik as they were given, and the
// block's first line shows them.
TEST(NightlyEvent, PassesNamesWithBlanksThrough) {
    TempDir top;
    // The blanks and the apostrophe would each break a shell script that left the name unquoted.
    const std::string dir = top.file("my board's dir");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    writeFile(dir + "/USER.DAT", tools::buildUserFile(smallBoard()));
    // Stored in capitals because brennik upper-cases the name given with -F: "a b.ctl" is looked
    // for as "A B.CTL".
    writeFile(dir + "/A B.CTL", "TITLE With a blank\n");
    ProgramResult result = runEvent("/", {"-l", "-", dir, "-F", "a b.ctl"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    std::vector<std::string> block = linesOf(result.standardOutput);
    ASSERT_FALSE(block.empty());
    // The header shows the name as it was typed, before brennik upper-cases it.
    EXPECT_NE(block.front().find(" brennik -F a b.ctl in " + dir), std::string::npos) << block.front();
    EXPECT_NE(readFile(dir + "/BULLET01.ASC").find("With a blank"), std::string::npos);
}

// A name from outside reaches the SysOp's terminal or mail without its
// control bytes.
TEST(NightlyEvent, ShowsTheBoardsNameWithoutItsControlBytes) {
    TempDir top;
    // The name holds an escape sequence that clears a screen, and a bell. Each control byte must
    // be shown as one question mark while the printable "[2J" stays, which gives "bbs?[2J?".
    const std::string dir = top.file("bbs\x1b[2J\a");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // A control file but no USER.DAT, so the run fails and the event has to print the directory's
    // name.
    writeFile(dir + "/BRENNIK.CTL", "");
    ProgramResult result = runEvent("/", {"-l", "-", dir});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: " + top.file("bbs?[2J?") +
                                        ": exit status 1: Open failure on USER.DAT. (No such file or directory)\n");
    // The block's header names the directory as well, so standard output is searched for the
    // escape byte too.
    EXPECT_EQ(result.standardOutput.find('\x1b'), std::string::npos);
}

// No -b is given, so the event has to choose its brennik and its tools for itself.
TEST(NightlyEvent, RunsTheBrennikBesideItWithAPathOfItsOwn) {
    Board board;
    TempDir fake;
    // Every program the event uses, and a brennik, planted first on PATH.
    for (const char* tool : {"brennik", "date", "find", "stat", "rm", "awk", "sed", "tr", "flock", "mkdir", "id",
                             "expr", "chmod", "dirname"}) {
        // Each planted program leaves a file named "used" and fails with status 3. They call touch
        // by its plain name, which works because touch is not among the planted names.
        writeFile(fake.file(tool), "#!/bin/sh\ntouch \"" + fake.file("used") + "\"\nexit 3\n");
        ASSERT_EQ(::chmod(fake.file(tool).c_str(), 0755), 0);
    }
    // The planted directory stands before the inherited PATH, so an event that searched that PATH
    // would meet these programs first.
    std::string script = "PATH=\"" + fake.path + ":$PATH\" exec \"$0\" \"$@\"";
    TempDir logs;
    ProgramResult result = runProgram("/bin/sh", {"-c", script, kEvent, "-l", logs.path, board.dir.path}, "/");
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    // One call of a planted program would have made this file, even if the event had gone on
    // regardless of its status.
    EXPECT_FALSE(fileExists(fake.file("used")));
    EXPECT_TRUE(fileExists(board.file("BULLET01.ASC")));
}

// Started under a umask that lets anyone write, the event still makes its
// log private and the bulletins writable by their owner alone.
TEST(NightlyEvent, MakesNothingOthersMayWriteWhateverTheUmask) {
    Board board;
    TempDir logs;
    // The event refuses a log directory that its group or others may write, so the mode is set
    // outright.
    ASSERT_EQ(::chmod(logs.path.c_str(), 0700), 0);
    // The umask is set in the shell and survives the exec, so the event starts with a mask that
    // takes no permission away.
    std::string script = "umask 000; PATH=\"" BRENNIK_INSTALLED_PREFIX "/bin:$PATH\" exec \"$0\" \"$@\"";
    ProgramResult result = runProgram("/bin/sh", {"-c", script, kEvent, "-l", logs.path, board.dir.path}, "/");
    EXPECT_EQ(result.status, 0) << result.standardError;
    for (const std::string& name : kRenderings) {
        struct stat info {};
        ASSERT_EQ(::stat(board.file(name).c_str(), &info), 0);
        // Under a umask of 000 a file created in the usual way would be 0666; 0644 shows that the
        // write bits for group and others were withheld.
        EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
    std::vector<std::string> names = listDirectory(logs.path);
    ASSERT_EQ(names.size(), 1u);
    struct stat log {};
    ASSERT_EQ(::stat(logs.file(names[0]).c_str(), &log), 0);
    // The log is held to a stricter mode than the bulletins: its owner alone may read it.
    EXPECT_EQ(log.st_mode & 07777, 0600u);
}

struct UsageCase : NamedCase {
    std::vector<std::string> arguments;
    std::string why = "";  // the line before the synopsis, if any
};

class NightlyEventUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(NightlyEventUsage, IsStatusTwoWithTheSynopsis) {
    ProgramResult result = runEvent("/", GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardError,
              GetParam().why +
                  "usage: brennik-event [-b BRENNIK] [-l LOGDIR | -l -] [-k DAYS] [-c CONTROL_FILE]... "
                  "BOARD_DIRECTORY [BRENNIK OPTIONS...]\n"
                  "See brennik-event(1).\n");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, NightlyEventUsage,
                         testing::Values(UsageCase{"NoBoard", {}}, UsageCase{"DaysThatAreNoNumber", {"-k", "ten", "/"}},
                                         UsageCase{"EmptyDays", {"-k", "", "/"}},
                                         UsageCase{"NoDays", {"-k"}}, UsageCase{"NoLogDirectory", {"-l"}},
                                         UsageCase{"NoPage", {"-w"}}, UsageCase{"AnEmptyPage", {"-w", "", "/"}},
                                         UsageCase{"ARenderingWithoutAPage", {"-r", "TOP.ANS", "/"}},
                                         UsageCase{"NoControlFile", {"-c"}},
                                         UsageCase{"AnEmptyControlFile", {"-c", "", "/"}},
                                         // The page of earlier crontabs, of no rendering: the run's own PAGE instead.
                                         UsageCase{"APageOfNoRendering",
                                                   {"-w", "top.html", "/"},
                                                   "brennik-event: -w needs -r BULLETIN, the rendering to make the "
                                                   "page of; or put PAGE in the control file, and the run writes its "
                                                   "page itself\n"},
                                         UsageCase{"AnUnknownOption", {"-x", "/"}}),
                         caseName);

// ---- The web page -------------------------------------------------------------

// The event as installed, copied beside a viewer that stands in for
// brennik-view: it notes how it was run and writes the page it is given.
struct EventWithViewer {
    // Must stay declared before event, whose initializer uses it; members are initialized in the
    // order of their declaration.
    TempDir dir;
    std::string event = dir.file("brennik-event");
    // Takes the body of the viewer's script and writes it under the name brennik-view. The event
    // looks for its viewer beside itself, which is why the event is copied and not run where it is
    // installed.
    explicit EventWithViewer(const std::string& viewer) {
        writeFile(event, readFile(kEvent));
        writeFile(dir.file("brennik-view"), "#!/bin/sh\n" + viewer);
        ::chmod(event.c_str(), 0755);
        ::chmod(dir.file("brennik-view").c_str(), 0755);
    }
    ProgramResult run(std::vector<std::string> arguments) const {
        // The copy has no brennik beside it, so -b names one. It goes to the front because the
        // event's options must stand before the board directory.
        arguments.insert(arguments.begin(), {"-b", BRENNIK_BINARY_FOR_TESTS});
        return runProgram(event, arguments, "/");
    }
};

// The viewer is called as --html -o PAGE RENDERING, so $3 is the page to write and $4 the
// bulletin. printf repeats its format for each argument, which puts a bar after the working
// directory and after each word.
const std::string kNotingViewer = "printf '%s|' \"$PWD\" \"$@\" > \"$(dirname \"$0\")/ran\"\n"
                                  "printf 'the page of %s' \"$4\" > \"$3\"\n";

TEST(NightlyEventPage, IsWrittenByTheViewerFromTheRenderingAfterASuccessfulRun) {
    EventWithViewer event(kNotingViewer);
    Board board(smallBoard(), "PATH bullets/top\n");
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0755), 0);
    TempDir site;
    // The blank in the page's name checks that it reaches the viewer as one argument.
    ProgramResult result =
        event.run({"-l", "-", "-w", site.file("top users.html"), "-r", "bullets/top.BBS", board.dir.path, "-U", "10"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    // The first field is the viewer's working directory: it is started in the board, so the
    // relative name bullets/top.BBS leads to the bulletin.
    EXPECT_EQ(readFile(event.dir.file("ran")),
              board.dir.path + "|--html|-o|" + site.file("top users.html") + "|bullets/top.BBS|");
    EXPECT_EQ(readFile(site.file("top users.html")), "the page of bullets/top.BBS");
    std::vector<std::string> block = linesOf(result.standardOutput);
    ASSERT_GE(block.size(), 2u);
    // The page's line comes after brennik's own output and before the status, which stays the
    // block's last line.
    EXPECT_EQ(block[block.size() - 2], "== page " + site.file("top users.html") + " of bullets/top.BBS");
    EXPECT_EQ(block.back(), "== exit status 0");
}

TEST(NightlyEventPage, IsNotWrittenAfterAFailedRun) {
    EventWithViewer event(kNotingViewer);
    Board board;
    TempDir site;
    ASSERT_EQ(event.run({"-l", "-", "-w", site.file("top.html"), "-r", "BULLET01.ANS", board.dir.path}).status, 0);
    EXPECT_EQ(readFile(site.file("top.html")), "the page of BULLET01.ANS");
    ASSERT_EQ(::unlink(event.dir.file("ran").c_str()), 0);
    ProgramResult failed =
        event.run({"-l", "-", "-w", site.file("top.html"), "-r", "BULLET01.ANS", board.dir.path, "-U", "5"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(fileExists(event.dir.file("ran")));
    EXPECT_EQ(readFile(site.file("top.html")), "the page of BULLET01.ANS");
}

TEST(NightlyEventPage, ThatCannotBeWrittenIsStatusOneWithTheViewersWords) {
    EventWithViewer event("echo 'brennik-view: cannot write /site/top.html: Permission denied' >&2\nexit 1\n");
    Board board;
    TempDir logs;
    ProgramResult result = event.run({"-l", logs.path, "-w", "/site/top.html", "-r", "BULLET01.ANS", board.dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path +
                                        ": the page /site/top.html was not written: brennik-view: cannot write "
                                        "/site/top.html: Permission denied\n");
    std::vector<std::string> log = linesOf(readFile(logs.file(listDirectory(logs.path).at(0))));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "brennik-view: cannot write /site/top.html: Permission denied");
    EXPECT_EQ(log.back(), "== exit status 0");
    EXPECT_TRUE(fileExists(board.file("BULLET01.ANS")));
}

// The real viewer, as the package installs it beside the event.
TEST(NightlyEventPage, IsTheViewersPageOfTheBulletin) {
    ProgramResult help = runProgram(BRENNIK_INSTALLED_PREFIX "/bin/brennik-view", {"--help"}, "/");
    if (help.standardOutput.find("-o OUTPUT") == std::string::npos)
        GTEST_SKIP() << "the viewer built here writes no page into a file (-o)";
    Board board(smallBoard(), "TITLE On the Web\n");
    TempDir site;
    ProgramResult result = runEvent("/", {"-l", "-", "-w", site.file("top.html"), "-r", "BULLET01.ANS", board.dir.path});
    EXPECT_EQ(result.status, 0) << result.standardError;
    ProgramResult direct = runProgram(BRENNIK_INSTALLED_PREFIX "/bin/brennik-view", {"--html", "BULLET01.ANS"},
                                      board.dir.path);
    EXPECT_EQ(readFile(site.file("top.html")), direct.standardOutput);
    EXPECT_NE(direct.standardOutput.find("On the Web"), std::string::npos);
    EXPECT_EQ(listDirectory(site.path), std::vector<std::string>{"top.html"});
}

// ---- A log that other accounts could reach -----------------------------------

// The event's date set from outside, so that a test knows the log's name
// whatever the hour it runs: faketime, where it is installed.
bool haveFaketime() { return ::access("/usr/bin/faketime", X_OK) == 0; }
// The cases for kept logs count their days back from this date, so changing it means working out
// their lists again.
const std::string kDay = "2026-06-15";
const std::string kLogOfTheDay = "brennik-" + kDay + ".log";

// The brennik the event runs under faketime, started without it: a
// sanitized brennik cannot have another library preloaded before its own.
const std::string& brennikWithoutFaketime() {
    // Declared before path, whose initializer writes into it. As a static, the directory stays
    // until the test program ends, so the script can be shared by the tests that ask for it.
    static TempDir tools;
    // The lambda runs once, on the first call; later calls return the same path.
    static const std::string path = [] {
        writeFile(tools.file("brennik"),
                  "#!/bin/sh\nunset LD_PRELOAD FAKETIME\nexec \"" BRENNIK_BINARY_FOR_TESTS "\" \"$@\"\n");
        ::chmod(tools.file("brennik").c_str(), 0755);
        return tools.file("brennik");
    }();
    return path;
}

// Like runEvent, but with the clock set to noon of the fixed day.
ProgramResult runEventOnTheDay(const std::string& from, std::vector<std::string> arguments) {
    // A -b from the test itself is kept, as the test that swaps the log directory needs its own
    // script to be run.
    if (std::find(arguments.begin(), arguments.end(), "-b") == arguments.end())
        arguments.insert(arguments.begin(), {"-b", brennikWithoutFaketime()});
    // The "@" tells faketime to start the clock at that moment and let it run on, not to freeze
    // it. Noon leaves twelve hours before the date, and with it the log's name, would change.
    std::string script = "PATH=\"" BRENNIK_INSTALLED_PREFIX "/bin:$PATH\" exec /usr/bin/faketime -f \"@" + kDay +
                         " 12:00:00\" \"$0\" \"$@\"";
    std::vector<std::string> shell = {"-c", script, kEvent};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", shell, from);
}

struct LogCase : NamedCase {
    // Makes the log directory or the log what the case is about; elsewhere
    // stands for a file or directory the log must never reach.
    std::function<void(const TempDir& logs, const TempDir& elsewhere)> make;
    bool directory;  // the directory is refused, not the log
    // What is wrong with it and the fix, as the refusal says after the board.
    std::function<std::string(const std::string& logDirectory, const TempDir& logs)> refused;
};

// The running account's name, as the event names it.
const std::string kMe = [] {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? std::string(entry->pw_name) : std::to_string(::geteuid());
}();

// The fix the refusals name: the directory given back to the account.
std::string giveBack(const std::string& directory) {
    return "chown -R " + kMe + ": " + directory + " && chmod go-w " + directory;
}

std::string notAFile(const std::string&, const TempDir& logs) {
    return "the log " + logs.file(kLogOfTheDay) + " is not a file of " + kMe + ": " + giveBack(logs.path);
}

std::function<std::string(const std::string&, const TempDir&)> notItsOwn(const std::string& owner,
                                                                          const std::string& mode) {
    return [=](const std::string& directory, const TempDir&) {
        return "the log directory " + directory + " is not " + kMe + "'s own alone (it is " + owner + "'s, mode " +
               mode + "): " + giveBack(directory);
    };
}

class RefusedLogs : public testing::TestWithParam<LogCase> {};

TEST_P(RefusedLogs, AreNotWrittenAndTheRunDoesNotStart) {
    if (!haveFaketime()) GTEST_SKIP() << "no faketime here (Debian's faketime) to set the event's date";
    const LogCase& c = GetParam();
    Board board;
    TempDir logs, elsewhere;
    writeFile(elsewhere.file("bashrc"), "precious");
    c.make(logs, elsewhere);
    std::string logDirectory = c.directory && fileExists(logs.file("logs")) ? logs.file("logs") : logs.path;
    ProgramResult result = runEventOnTheDay("/", {"-l", logDirectory, board.dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path + ": " + c.refused(logDirectory, logs) + "\n");
    EXPECT_EQ(readFile(elsewhere.file("bashrc")), "precious");
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{"bashrc"});
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Event, RefusedLogs,
    testing::Values(
        LogCase{"ALinkToAFile",
                [](const TempDir& logs, const TempDir& elsewhere) {
                    ASSERT_EQ(::symlink(elsewhere.file("bashrc").c_str(), logs.file(kLogOfTheDay).c_str()), 0);
                },
                false, notAFile},
        LogCase{"ADanglingLink",
                [](const TempDir& logs, const TempDir& elsewhere) {
                    ASSERT_EQ(::symlink(elsewhere.file("made").c_str(), logs.file(kLogOfTheDay).c_str()), 0);
                },
                false, notAFile},
        LogCase{"AnotherAccountsLog",
                [](const TempDir& logs, const TempDir&) {
                    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the log to another account here";
                    writeFile(logs.file(kLogOfTheDay), "someone else's\n");
                    ASSERT_EQ(::chown(logs.file(kLogOfTheDay).c_str(), 65534, 65534), 0);
                },
                false, notAFile},
        LogCase{"ADirectoryAnyoneMayWrite",
                [](const TempDir& logs, const TempDir&) { ASSERT_EQ(::chmod(logs.path.c_str(), 0777), 0); }, true,
                notItsOwn(kMe, "777")},
        LogCase{"ADirectoryItsGroupMayWrite",
                [](const TempDir& logs, const TempDir&) { ASSERT_EQ(::chmod(logs.path.c_str(), 0775), 0); }, true,
                notItsOwn(kMe, "775")},
        LogCase{"ADirectoryOfAnotherAccount",
                [](const TempDir& logs, const TempDir&) {
                    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the directory to another account here";
                    ASSERT_EQ(::chown(logs.path.c_str(), 65534, 65534), 0);
                },
                true, notItsOwn("nobody", "700")},
        LogCase{"ALinkToADirectoryOfItsOwn",
                [](const TempDir& logs, const TempDir& elsewhere) {
                    ASSERT_EQ(::symlink(elsewhere.path.c_str(), logs.file("logs").c_str()), 0);
                },
                true,
                [](const std::string& directory, const TempDir&) {
                    return "the log directory " + directory + " is a link, not " + kMe + "'s own directory";
                }}),
    caseName);

// The BBS's account owns the board, so it may swap the log directory for a
// link while the run goes on: the log checked before the run is the one
// written, and nothing reaches where the link points.
TEST(NightlyEvent, WritesTheLogItCheckedWhenItsDirectoryIsSwappedDuringTheRun) {
    if (!haveFaketime()) GTEST_SKIP() << "no faketime here (Debian's faketime) to set the event's date";
    Board board;
    TempDir elsewhere, tools;
    // The script uses relative names because brennik is started in the board's directory, where
    // the default logs directory lies. It moves that directory away, puts a link in its place and
    // only then becomes brennik, so the swap falls after the log's check and before the block is
    // written.
    writeFile(tools.file("brennik"), "#!/bin/sh\nunset LD_PRELOAD FAKETIME\nmv logs logs.taken && ln -s \"" +
                                         elsewhere.path + "\" logs && exec \"" BRENNIK_BINARY_FOR_TESTS "\" \"$@\"\n");
    ASSERT_EQ(::chmod(tools.file("brennik").c_str(), 0755), 0);
    ProgramResult result = runEventOnTheDay("/", {"-b", tools.file("brennik"), board.dir.path});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{});
    // The block is found under the moved directory, so the event went on with the log it had
    // checked and did not look its path up again.
    std::vector<std::string> log = linesOf(readFile(board.file("logs.taken/" + kLogOfTheDay)));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "== exit status 0");
}

// Whether another process holds a lock on the file of that inode and a
// process is waiting for it, as /proc/locks shows blocked waiters ("->").
bool someoneWaitsFor(ino_t inode) {
    std::ifstream locks("/proc/locks");
    // An entry gives the file as major:minor:inode followed by a blank. The colon and the blank
    // keep inode 12 from matching 112 or 123.
    std::string suffix = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(suffix) != std::string::npos) return true;
    return false;
}

// A lock of the log held by someone else is waited for, and the block then
// appended whole.
TEST(NightlyEvent, WaitsForALockOfTheLogAndThenAppendsItsBlock) {
    if (!haveFaketime()) GTEST_SKIP() << "no faketime here (Debian's faketime) to set the event's date";
    Board board;
    TempDir logs;
    ASSERT_EQ(::chmod(logs.path.c_str(), 0700), 0);
    writeFile(logs.file(kLogOfTheDay), "earlier\n");
    File held(::open(logs.file(kLogOfTheDay).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.isOpen());
    ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);
    struct stat info {};
    ASSERT_EQ(::fstat(held.fd, &info), 0);
    const std::string& brennik = brennikWithoutFaketime();
    std::string when = "@" + kDay + " 12:00:00";
    pid_t event = startProgram(
        {.program = "/usr/bin/faketime", .arguments = {"-f", when, kEvent, "-b", brennik, "-l", logs.path, board.dir.path}});
    // Until the event waits on the lock; only a hang takes a minute.
    bool waited = false;
    for (int tries = 0; tries < 60000 && !(waited = someoneWaitsFor(info.st_ino)); ++tries) ::usleep(1000);
    EXPECT_TRUE(waited);
    ::flock(held.fd, LOCK_UN);
    EXPECT_EQ(waitForExit(event), 0);
    std::vector<std::string> log = linesOf(readFile(logs.file(kLogOfTheDay)));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "earlier");
    EXPECT_EQ(log.back(), "== exit status 0");
    // A log made before it was private is made so.
    ASSERT_EQ(::stat(logs.file(kLogOfTheDay).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A lock that is never let go is given up: status 1 and a line that says so,
// the run's bulletins made all the same.
TEST(NightlyEvent, GivesUpALockThatIsNotLetGo) {
    if (!haveFaketime()) GTEST_SKIP() << "no faketime here (Debian's faketime) to set the event's date";
    SKIP_WITHOUT_STRACE("stand for a lock that stays held");
    Board board;
    TempDir logs;
    ASSERT_EQ(::chmod(logs.path.c_str(), 0700), 0);
    writeFile(logs.file(kLogOfTheDay), "earlier\n");
    // flock(1)'s wait ends as its time does: the lock not had.
    // A sanitized brennik cannot look for leaks under a tracer.
    std::string script = "ASAN_OPTIONS=detect_leaks=0 exec /usr/bin/strace -f -o /dev/null --quiet=all -P \"$1\" "
                         "-e inject=flock:error=EAGAIN /usr/bin/faketime -f \"@" + kDay + " 12:00:00\" \"" + kEvent +
                         "\" -b \"" + brennikWithoutFaketime() + "\" -l \"$2\" \"$3\"";
    ProgramResult result =
        runProgram("/bin/sh", {"-c", script, "sh", logs.file(kLogOfTheDay), logs.path, board.dir.path}, "/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path + ": the log " + logs.file(kLogOfTheDay) +
                                        " stayed locked for two minutes: this run is not in it\n");
    EXPECT_EQ(readFile(logs.file(kLogOfTheDay)), "earlier\n");
    EXPECT_TRUE(fileExists(board.file("BULLET01.ASC")));
}

struct KeptLogsCase : NamedCase {
    std::vector<std::string> options;
    std::vector<std::string> left;  // of the dated logs below, besides the day's own
};

class KeptLogs : public testing::TestWithParam<KeptLogsCase> {};

// Dated logs older than the days to keep go, by the date in their names;
// anything else in the directory stays.
TEST_P(KeptLogs, AreTheDaysToKeepAndNothingElseGoes) {
    if (!haveFaketime()) GTEST_SKIP() << "no faketime here (Debian's faketime) to set the event's date";
    Board board;
    TempDir logs, elsewhere;
    ASSERT_EQ(::chmod(logs.path.c_str(), 0700), 0);
    // The dates lie on both sides of the limits. Counted from 2026-06-15, 2026-05-16 is 30 days
    // old and 2026-05-15 is 31.
    for (const char* day : {"2025-12-31", "2026-05-15", "2026-05-16", "2026-06-13", "2026-06-14"})
        writeFile(logs.file(std::string("brennik-") + day + ".log"), "old\n");
    writeFile(logs.file("notes.txt"), "the SysOp's\n");
    // Begins like a dated log but ends differently, so its old date must not count against it.
    writeFile(logs.file("brennik-2026-01-01.log.gz"), "kept by hand\n");
    writeFile(elsewhere.file("target"), "precious");
    // A link with an old log's name: it must stay, and the file it points to must not be touched.
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), logs.file("brennik-2026-01-02.log").c_str()), 0);
    std::vector<std::string> arguments = GetParam().options;
    // The case's options go first, as -k belongs to the event and has to stand before the board
    // directory.
    arguments.insert(arguments.end(), {"-l", logs.path, board.dir.path});
    ProgramResult result = runEventOnTheDay("/", arguments);
    EXPECT_EQ(result.status, 0) << result.standardError;
    // These four are there whatever -k says: three entries that are not dated logs in plain files,
    // and the log of this run.
    std::vector<std::string> expected = {"brennik-2026-01-01.log.gz", "brennik-2026-01-02.log", kLogOfTheDay,
                                         "notes.txt"};
    for (const std::string& day : GetParam().left) expected.push_back("brennik-" + day + ".log");
    // The remaining dates were added at the end, while the directory listing they are compared
    // with is in sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listDirectory(logs.path), expected);
    EXPECT_EQ(readFile(elsewhere.file("target")), "precious");
}

INSTANTIATE_TEST_SUITE_P(
    Event, KeptLogs,
    testing::Values(KeptLogsCase{"ThirtyDaysUnlessSaid", {}, {"2026-05-16", "2026-06-13", "2026-06-14"}},
                    KeptLogsCase{"OneDay", {"-k", "1"}, {"2026-06-14"}},
                    KeptLogsCase{"NoneGoWithZero", {"-k", "0"},
                                 {"2025-12-31", "2026-05-15", "2026-05-16", "2026-06-13", "2026-06-14"}}),
    caseName);

// ---- Events at once ----------------------------------------------------------

TEST(NightlyEvent, RunsAtOnceEachAppendTheirBlockWhole) {
    std::vector<tools::UserSpec> users(3000, tools::UserSpec{"SOMEONE", 3, 0x50, 0, 0, 5, 7});
    users[0].privilege = 0xD0;
    Board board(users);
    TempDir logs;
    std::vector<pid_t> events;
    for (const char* rows : {"3000", "4000"}) {
        events.push_back(startProgram(
            {.program = kEvent, .arguments = {"-b", BRENNIK_BINARY_FOR_TESTS, "-l", logs.path, board.dir.path, "-U", rows}}));
    }
    for (pid_t event : events) EXPECT_EQ(waitForExit(event), 0);
    // Two blocks, each from its header to its status, with one run's lines.
    std::vector<std::string> log = linesOf(readFile(logs.file(listDirectory(logs.path).at(0))));
    std::vector<std::vector<std::string>> blocks;
    for (const std::string& line : log) {
        if (line.rfind("== 2", 0) == 0) blocks.emplace_back();
        ASSERT_FALSE(blocks.empty()) << line;
        blocks.back().push_back(line);
    }
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& block : blocks) {
        EXPECT_EQ(block.back(), "== exit status 0");
        EXPECT_EQ(std::count(block.begin(), block.end(), "Building Bulletin Files...Done."), 1);
        EXPECT_EQ(std::count_if(block.begin(), block.end(),
                                [](const std::string& l) { return l.rfind("== exit status", 0) == 0; }),
                  1);
    }
}

// ---- A night of several control files -----------------------------------------

// The board of a night: an all-time bulletin, one whose place does not exist,
// and a monthly one, each from its own control file.
struct NightBoard {
    Board board{smallBoard(), "TITLE All time\n"};
    NightBoard() {
        writeFile(board.file("BAD.CTL"), "PATH nodir/TOP\n");
        writeFile(board.file("MONTH.CTL"), "PATH MONTH\nTITLE This month\n");
    }
};

std::vector<std::vector<std::string>> blocksOf(const std::string& text) {
    std::vector<std::vector<std::string>> blocks;
    for (const std::string& line : linesOf(text)) {
        if (line.rfind("== 2", 0) == 0) blocks.emplace_back();
        if (!blocks.empty()) blocks.back().push_back(line);
    }
    return blocks;
}

// Every run is tried whatever an earlier one did, each in its own block; the
// night fails, and the failed run's line names its control file and every
// message of its run.
TEST(NightlyEventControlFiles, AreEachRunInTurnWithABlockOfTheirOwn) {
    NightBoard night;
    const Board& board = night.board;
    ProgramResult result =
        runEvent("/", {"-l", "-", "-c", "BRENNIK.CTL", "-c", "BAD.CTL", "-c", "MONTH.CTL", board.dir.path, "-U", "10"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path +
                                        ": BAD.CTL: exit status 1: Open error on nodir/TOP.ASC. (No such file or "
                                        "directory); Open error on nodir/TOP.ANS. (No such file or directory); Open "
                                        "error on nodir/TOP.BBS. (No such file or directory)\n");
    std::vector<std::vector<std::string>> blocks = blocksOf(result.standardOutput);
    ASSERT_EQ(blocks.size(), 3u) << result.standardOutput;
    const char* controls[] = {"BRENNIK.CTL", "BAD.CTL", "MONTH.CTL"};
    const char* statuses[] = {"== exit status 0", "== exit status 1", "== exit status 0"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(blocks[i].front().find(" brennik -F " + std::string(controls[i]) + " -U 10 in " + board.dir.path),
                  std::string::npos)
            << blocks[i].front();
        EXPECT_EQ(blocks[i].back(), statuses[i]);
        EXPECT_EQ(std::count(blocks[i].begin(), blocks[i].end(), "Reading Control File " + std::string(controls[i]) + "."),
                  1);
    }
    EXPECT_NE(readFile(board.file("BULLET01.ASC")).find("All time"), std::string::npos);
    EXPECT_NE(readFile(board.file("MONTH.ASC")).find("This month"), std::string::npos);
}

// A night whose runs all succeed is quiet and status 0; into a log, each run's
// block follows the one before.
TEST(NightlyEventControlFiles, ThatAllSucceedAreAQuietNight) {
    NightBoard night;
    const Board& board = night.board;
    TempDir logs;
    ProgramResult result = runEvent("/", {"-l", logs.path, "-c", "MONTH.CTL", "-c", "BRENNIK.CTL", board.dir.path});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    std::vector<std::vector<std::string>> blocks = blocksOf(readFile(logs.file(listDirectory(logs.path).at(0))));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks[0].front().find(" brennik -F MONTH.CTL in "), std::string::npos) << blocks[0].front();
    EXPECT_NE(blocks[1].front().find(" brennik -F BRENNIK.CTL in "), std::string::npos) << blocks[1].front();
}

// What brennik --check finds in a control file is told, in the block and on
// standard error, as a warning; the night succeeds all the same.
TEST(NightlyEventControlFiles, TellTheirTyposAsWarningsThatFailNothing) {
    Board board(smallBoard(), "TITEL Top users\nFRAME lightred\n");
    ProgramResult result = runEvent("/", {"-l", "-", "-c", "BRENNIK.CTL", board.dir.path});
    EXPECT_EQ(result.status, 0);
    ProgramResult check = runProgram(BRENNIK_BINARY_FOR_TESTS, {"--check"}, board.dir.path);
    std::vector<std::string> findings = linesOf(check.standardOutput);
    if (!findings.empty() && findings.back().empty()) findings.pop_back();
    ASSERT_EQ(findings.size(), 2u) << check.standardOutput;
    std::vector<std::string> block = linesOf(result.standardOutput);
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block[1], "== warning: " + findings[0]);
    EXPECT_EQ(block[2], "== warning: " + findings[1]);
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path + ": warning: " + findings[0] + "\n" +
                                        "brennik-event: " + board.dir.path + ": warning: " + findings[1] + "\n");
    EXPECT_EQ(block.back(), "== exit status 0");
}

// ---- What the programs it starts hold ------------------------------------------

// A program that stands in for brennik or the viewer, writing the targets of
// its own descriptors to a file, one line each, after a line of its arguments.
std::string listingOwnDescriptors(const std::string& listing) {
    return "#!/bin/sh\n"
           "{ echo \"== $*\"; for fd in /proc/$$/fd/*; do readlink \"$fd\"; done; } >> \"" + listing + "\"\nexit 0\n";
}

TEST(NightlyEventDescriptors, OfTheDaysLogAreHeldByNoProgramItStarts) {
    Board board;
    TempDir logs, tools;
    writeFile(tools.file("brennik"), listingOwnDescriptors(tools.file("brennik.fds")));
    ASSERT_EQ(::chmod(tools.file("brennik").c_str(), 0755), 0);
    EventWithViewer event(listingOwnDescriptors(tools.file("viewer.fds")));
    ProgramResult result = runProgram(event.event, {"-b", tools.file("brennik"), "-l", logs.path, "-w",
                                                    tools.file("page.html"), "-r", "BULLET01.ANS", board.dir.path},
                                      "/");
    EXPECT_EQ(result.status, 0) << result.standardError;
    std::vector<std::string> names = listDirectory(logs.path);
    ASSERT_EQ(names.size(), 1u);
    std::string brennik = readFile(tools.file("brennik.fds"));
    std::string viewer = readFile(tools.file("viewer.fds"));
    // The check and the run, and the page.
    EXPECT_EQ(std::count(brennik.begin(), brennik.end(), '='), 4) << brennik;
    EXPECT_NE(viewer.find("== --html -o"), std::string::npos) << viewer;
    EXPECT_EQ(brennik.find(names[0]), std::string::npos) << brennik;
    EXPECT_EQ(viewer.find(names[0]), std::string::npos) << viewer;
    EXPECT_EQ(brennik.find(logs.path), std::string::npos) << brennik;
}

// ---- A board of another account --------------------------------------------

// The directory and the files under it that find's test picks out.
std::vector<std::string> found(const std::string& directory, std::vector<std::string> test) {
    test.insert(test.begin(), directory);
    ProgramResult listed = runProgram("/usr/bin/find", test, "/");
    std::vector<std::string> names;
    for (const std::string& line : linesOf(listed.standardOutput))
        if (!line.empty()) names.push_back(line);
    return names;
}

// Every file under a directory whose owner is not the one given.
std::vector<std::string> notOwnedBy(const std::string& directory, uid_t owner) {
    return found(directory, {"!", "-uid", std::to_string(owner)});
}

// A root event on a board of another account runs as that account: its log
// directory, its log and the bulletins are the account's, nothing root's.
TEST(NightlyEventOwner, OfTheBoardIsTheAccountARootEventRunsAs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start an event on another account's board";
    Unprivileged nobody;
    if (!nobody.possible) GTEST_SKIP() << nobody.why;
    Board board;
    ASSERT_EQ(::chown(board.dir.path.c_str(), 65534, 65534), 0);
    for (const std::string& name : board.files()) ASSERT_EQ(::chown(board.file(name).c_str(), 65534, 65534), 0);
    ProgramsForEveryone programs;
    ProgramResult result = runEvent("/", {board.dir.path}, programs.dir.path);
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(fileExists(board.file("BULLET01.BBS")));
    EXPECT_EQ(listDirectory(board.file("logs")).size(), 1u);
    EXPECT_EQ(notOwnedBy(board.dir.path, 65534), std::vector<std::string>{});
}

// Files under a directory whose group is not the one given.
std::vector<std::string> notOfGroup(const std::string& directory, gid_t group) {
    return found(directory, {"-mindepth", "1", "!", "-gid", std::to_string(group)});
}

// The account's group goes along with it: on the board of an account whose
// group's number is not its own (Debian's sync, games or man), in a board
// directory of yet another group, what the event makes is of the account's
// group, not the directory's.
TEST(NightlyEventOwner, OfTheBoardLendsTheEventItsGroupToo) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start an event on another account's board";
    Unprivileged nobody;
    if (!nobody.possible) GTEST_SKIP() << nobody.why;
    std::optional<std::pair<uid_t, gid_t>> account;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        if (!account && entry->pw_uid != 0 && entry->pw_uid != entry->pw_gid && entry->pw_gid != 0)
            account = {entry->pw_uid, entry->pw_gid};
    ::endpwent();
    if (!account) GTEST_SKIP() << "no account here whose group's number is not its own";
    const auto [uid, gid] = *account;
    Board board;
    ASSERT_EQ(::chown(board.dir.path.c_str(), uid, 0), 0);
    for (const std::string& name : board.files()) ASSERT_EQ(::chown(board.file(name).c_str(), uid, gid), 0);
    ProgramsForEveryone programs;
    ProgramResult result = runEvent("/", {board.dir.path}, programs.dir.path);
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_TRUE(fileExists(board.file("BULLET01.BBS")));
    EXPECT_EQ(notOwnedBy(board.dir.path, uid), std::vector<std::string>{});
    EXPECT_EQ(notOfGroup(board.dir.path, gid), std::vector<std::string>{});
}

// Root that may not switch (a unit without User=, which keeps no capability)
// ends at once with the board, its owner and the fix, and writes nothing.
TEST(NightlyEventOwner, ThatRootCannotBecomeEndsTheEventBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start an event on another account's board";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv here (util-linux) to drop root's capabilities";
    Board board;
    ASSERT_EQ(::chown(board.dir.path.c_str(), 65534, 65534), 0);
    std::vector<std::string> before = board.files();
    ProgramResult result = runProgram("/usr/bin/setpriv", {"--bounding-set=-all", "--inh-caps=-all", "--", kEvent,
                                                           "-b", BRENNIK_BINARY_FOR_TESTS, board.dir.path},
                                      "/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError,
              "brennik-event: " + board.dir.path +
                  ": the board is nobody's, and this event of root cannot run as nobody: set User=nobody in the "
                  "unit's drop-in, or run the event from nobody's crontab\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(board.files(), before);
}

}  // namespace
}  // namespace brennik::test
