// SPDX-License-Identifier: MIT
// The console on a terminal: the screen is cleared, the banner is yellow, the
// run light cyan, the usage screen light green, and the terminal's own colours
// come back at the end; a user who asked for no colour gets none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <utility>

#include "e2e/board.hpp"

namespace brennik::test {
namespace {

// Variables of the environment the run gets, each set or (nothing) unset.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A terminal that takes colours, whatever the tests were started from.
const Environment kColourTerminal = {{"TERM", "xterm"}, {"NO_COLOR", std::nullopt}};

// Runs brennik with standard error on a pseudo-terminal and gives what the
// terminal received.
std::string runOnTerminal(const Board& board, const std::vector<std::string>& arguments,
                          const Environment& environment = kColourTerminal) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    pid_t child = startProgram({.program = BRENNIK_BINARY_FOR_TESTS,
                                .arguments = arguments,
                                .directory = board.dir.path,
                                .error = slave,
                                .environment = environment});
    ::close(slave);
    std::string received;
    char buffer[4096];
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
        }
        if (::waitpid(child, &status, WNOHANG) == child) break;
    }
    // Whatever is still buffered after the exit.
    for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 50) > 0;) {
        ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    return received;
}

TEST(ConsoleOnATerminal, ClearsAndColoursTheRunAndResetsAtTheEnd) {
    Board board;
    std::string shown = runOnTerminal(board, {});
    EXPECT_EQ(shown.substr(0, 7), "\x1B[2J\x1B[H");
    EXPECT_NE(shown.find("\x1B[1;33m"), std::string::npos) << "yellow banner";
    EXPECT_LT(shown.find("\x1B[1;33m"), shown.find("Brennik 3.0"));
    EXPECT_NE(shown.find("\x1B[1;36m"), std::string::npos) << "light cyan run";
    EXPECT_LT(shown.find("\x1B[1;36m"), shown.find("Reading Control File"));
    EXPECT_EQ(shown.substr(shown.size() - 4), "\x1B[0m");
}

TEST(ConsoleOnATerminal, ShowsTheUsageScreenInLightGreen) {
    Board board;
    std::string shown = runOnTerminal(board, {"-?"});
    EXPECT_LT(shown.find("\x1B[1;32m"), shown.find("Usage:"));
    EXPECT_EQ(shown.substr(shown.size() - 4), "\x1B[0m");
}

struct NoColourCase : NamedCase {
    Environment environment;
    bool coloured;
};

class ConsoleAsked : public testing::TestWithParam<NoColourCase> {};

// Asked for no colour, the console is written as on a pipe: no escape code at
// all, neither the screen's clear nor a colour nor the reset.
TEST_P(ConsoleAsked, ColoursOnlyATerminalWhoseUserAskedForNone) {
    Board board;
    std::string shown = runOnTerminal(board, {}, GetParam().environment);
    ASSERT_NE(shown.find("Done."), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1B') != std::string::npos, GetParam().coloured) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ConsoleAsked,
    testing::Values(NoColourCase{"NoColor", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
                    NoColourCase{"NoColorAnyWord", {{"TERM", "xterm"}, {"NO_COLOR", "no"}}, false},
                    NoColourCase{"DumbTerminal", {{"TERM", "dumb"}, {"NO_COLOR", std::nullopt}}, false},
                    NoColourCase{"AnEmptyNoColorAsksNothing", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true},
                    NoColourCase{"NoTermAtAll", {{"TERM", std::nullopt}, {"NO_COLOR", std::nullopt}}, true}),
    caseName);

}  // namespace
}  // namespace brennik::test
