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
    ProgramResult result = runEvent(board, logs.path, {"-U", "12"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(listDirectory(logs.path), std::vector<std::string>{"brennik-" + today() + ".log"});
    std::vector<std::string> log = linesOf(readFile(logs.file("brennik-" + today() + ".log")));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front().substr(0, 13), "== " + today());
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
    ASSERT_EQ(runEvent(board, logs.path).status, 1);
    // A second run the same day adds to the same log.
    ASSERT_EQ(runEvent(board, logs.path, {"-U", "5"}).status, 1);
    std::vector<std::string> log = linesOf(readFile(logs.file("brennik-" + today() + ".log")));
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
