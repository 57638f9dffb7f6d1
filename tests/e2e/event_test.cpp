// SPDX-License-Identifier: MIT
// The nightly event as the package installs it, run on boards made by the
// record builder: quiet on success, one line on standard error on failure,
// names taken from where it was started, its log kept safe from other
// accounts and whole per run, and the journal's way without a log file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <ostream>

#include "e2e/board.hpp"

namespace brennik::test {
namespace {

const std::string kEvent = BRENNIK_INSTALLED_PREFIX "/bin/brennik-event";

std::string today() {
    std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    return date;
}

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
// in a directory of the test's choosing.
ProgramResult runEvent(const std::string& from, std::vector<std::string> arguments) {
    std::string script = "PATH=\"" BRENNIK_INSTALLED_PREFIX "/bin:$PATH\" exec \"$0\" \"$@\"";
    std::vector<std::string> shell = {"-c", script, kEvent};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", shell, from);
}

// The one log in the directory, which must be dated the day a run began or
// ended (a run may cross midnight): its name.
std::string theLog(const std::string& logs, const std::string& before, const std::string& after) {
    std::vector<std::string> names = listDirectory(logs);
    EXPECT_EQ(names.size(), 1u);
    if (names.size() != 1) return "";
    EXPECT_TRUE(names[0] == "brennik-" + before + ".log" || names[0] == "brennik-" + after + ".log") << names[0];
    return names[0];
}

TEST(NightlyEvent, IsQuietOnSuccessAndLogsTheRunUnderItsDate) {
    Board board;
    TempDir logs;
    std::string before = today();
    ProgramResult result = runEvent("/", {"-l", logs.path, board.dir.path, "-U", "12"});
    std::string after = today();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    std::string name = theLog(logs.path, before, after);
    std::vector<std::string> log = linesOf(readFile(logs.file(name)));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front().substr(0, 13), "== " + name.substr(8, 10));
    EXPECT_NE(log.front().find("brennik -U 12 in " + board.dir.path), std::string::npos) << log.front();
    EXPECT_EQ(log.back(), "== exit status 0");
    // The console's progress, one line a phase.
    for (const char* line : {"Processing Callers          4 Users Processed.", "Building Bulletin Files...Done."})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")).size(), (6 + 12) * 81 + 52u);
    // Made with the umask and no group or world write.
    struct stat info {};
    ASSERT_EQ(::stat(logs.file(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 022, 0u);
}

struct FailureCase {
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string control;
    std::vector<std::string> options;
    std::string lastMessage;
};

class NightlyEventFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(NightlyEventFailures, SayOnStandardErrorWhatTheRunLastSaid) {
    const FailureCase& c = GetParam();
    Board board(smallBoard(), c.control);
    TempDir logs;
    std::vector<std::string> arguments = {"-l", logs.path, board.dir.path};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramResult result = runEvent("/", arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path + ": exit status 1: " + c.lastMessage + "\n");
    std::vector<std::string> log = linesOf(readFile(logs.file(listDirectory(logs.path).at(0))));
    EXPECT_EQ(log.back(), "== exit status 1");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NightlyEventFailures,
    testing::Values(FailureCase{"BulletinsThatCannotBeMade", "PATH nodir/TOP\n", {}, "Open error on nodir/TOP.BBS."},
                    FailureCase{"AMissingControlFile", "", {"-F", "BAD.CTL"}, "Error Opening Control File - BAD.CTL."},
                    FailureCase{"AWrongArgument", "", {"-U", "5"}, "Error:  Users Argument is Invalid!"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NightlyEvent, TakesARelativeBoardAndLogFromWhereItWasStarted) {
    TempDir top;
    ASSERT_EQ(::mkdir(top.file("bbs").c_str(), 0755), 0);
    writeFile(top.file("bbs/USER.DAT"), tools::buildUserFile(smallBoard()));
    writeFile(top.file("bbs/BRENNIK.CTL"), "");
    ProgramResult defaultLog = runEvent(top.path, {"bbs"});
    EXPECT_EQ(defaultLog.status, 0) << defaultLog.standardError;
    EXPECT_EQ(listDirectory(top.file("bbs/logs")).size(), 1u);
    ProgramResult ownLog = runEvent(top.path, {"-l", "eventlogs", "bbs"});
    EXPECT_EQ(ownLog.status, 0) << ownLog.standardError;
    EXPECT_EQ(listDirectory(top.file("eventlogs")).size(), 1u);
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
    EXPECT_EQ(result.standardError, "brennik-event: " + board.dir.path + ": exit status 1: Open error on nodir/TOP.BBS.\n");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

TEST(NightlyEvent, SaysSoWhenThereIsNoBoard) {
    TempDir logs;
    ProgramResult result = runEvent("/", {"-l", logs.path, logs.file("nowhere")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: no board directory " + logs.file("nowhere") + "\n");
    EXPECT_EQ(listDirectory(logs.path), std::vector<std::string>{});
}

// ---- A log that other accounts could reach -----------------------------------

TEST(NightlyEvent, RefusesALogThatIsALink) {
    Board board;
    TempDir logs, elsewhere;
    writeFile(elsewhere.file("bashrc"), "precious");
    const std::string name = "brennik-" + today() + ".log";
    ASSERT_EQ(::symlink(elsewhere.file("bashrc").c_str(), logs.file(name).c_str()), 0);
    ProgramResult result = runEvent("/", {"-l", logs.path, board.dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: the log " + logs.file(name) + " is not a file of this account\n");
    EXPECT_EQ(readFile(elsewhere.file("bashrc")), "precious");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

TEST(NightlyEvent, RefusesALogDirectoryOthersMayWrite) {
    Board board;
    TempDir logs;
    ASSERT_EQ(::chmod(logs.path.c_str(), 0777), 0);
    ProgramResult result = runEvent("/", {"-l", logs.path, board.dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError,
              "brennik-event: the log directory " + logs.path + " is not this account's own alone\n");
    EXPECT_EQ(listDirectory(logs.path), std::vector<std::string>{});
}

TEST(NightlyEvent, RefusesALogOfAnotherAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the log to another account here";
    Board board;
    TempDir logs;
    const std::string log = logs.file("brennik-" + today() + ".log");
    writeFile(log, "someone else's\n");
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    ProgramResult result = runEvent("/", {"-l", logs.path, board.dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: the log " + log + " is not a file of this account\n");
    EXPECT_EQ(readFile(log), "someone else's\n");
}

// ---- Events at once ----------------------------------------------------------

TEST(NightlyEvent, RunsAtOnceEachAppendTheirBlockWhole) {
    std::vector<tools::UserSpec> users(3000, tools::UserSpec{"SOMEONE", 3, 0x50, 0, 0, 5, 7});
    users[0].privilege = 0xD0;
    Board board(users);
    TempDir logs;
    std::vector<pid_t> events;
    for (const char* rows : {"3000", "4000"}) {
        pid_t event = ::fork();
        if (event == 0) {
            int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execl(kEvent.c_str(), kEvent.c_str(), "-b", BRENNIK_BINARY_FOR_TESTS, "-l", logs.path.c_str(),
                    board.dir.path.c_str(), "-U", rows, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        events.push_back(event);
    }
    for (pid_t event : events) {
        int status = 0;
        ::waitpid(event, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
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

}  // namespace
}  // namespace brennik::test
