// The nightly event script of examples/event, run on a board made by the
// record builder: its dated log and the exit status it passes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "e2e/board.hpp"

namespace brennik::test {
namespace {

std::string today() {
    std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    return date;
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

ProgramResult runEvent(const Board& board, const std::string& logs, std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {BRENNIK_EXAMPLES_DIR "/event/brennik-event", "-b", BRENNIK_BINARY_FOR_TESTS,
                                          "-l", logs, board.dir.path};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runProgram("/bin/sh", arguments, "/");
}

TEST(NightlyEvent, LogsTheRunUnderItsDateAndPassesOnSuccess) {
    Board board;
    TempDir logs;
    std::string before = today();
    ProgramResult result = runEvent(board, logs.path, {"-U", "12"});
    std::string after = today();
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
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
}

TEST(NightlyEvent, KeepsTheMessagesOfAFailedRunAndPassesItsStatusOn) {
    Board board(smallBoard(), "PATH nodir/TOP\n");
    TempDir logs;
    std::string before = today();
    ASSERT_EQ(runEvent(board, logs.path).status, 1);
    // A second run the same day adds to the same log.
    ASSERT_EQ(runEvent(board, logs.path, {"-U", "5"}).status, 1);
    std::string after = today();
    if (before != after) GTEST_SKIP() << "the two runs fell on two days";
    std::vector<std::string> log = linesOf(readFile(logs.file(theLog(logs.path, before, after))));
    // The messages stand where they came, between the console's texts.
    for (const char* line : {"Building Bulletin Files...Open error on nodir/TOP.ASC.", "Open error on nodir/TOP.ANS.",
                             "Open error on nodir/TOP.BBS.", "Done.", "Error:  Users Argument is Invalid!"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    EXPECT_EQ(std::count(log.begin(), log.end(), "== exit status 1"), 2);
}

TEST(NightlyEvent, SaysSoWhenThereIsNoBoard) {
    TempDir logs;
    ProgramResult result = runProgram("/bin/sh",
                                      {BRENNIK_EXAMPLES_DIR "/event/brennik-event", "-b", BRENNIK_BINARY_FOR_TESTS,
                                       "-l", logs.path, logs.file("nowhere")},
                                      "/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-event: no board directory " + logs.file("nowhere") + "\n");
    EXPECT_EQ(listDirectory(logs.path), std::vector<std::string>{});
}

}  // namespace
}  // namespace brennik::test
