// SPDX-License-Identifier: MIT
// The console's colours on a terminal: the PC colour numbers as SGR codes,
// the dim half with normal intensity, and the reset at the end only where a
// colour was set.

#include "core/console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/test_support.hpp"

namespace brennik {
namespace {

// A terminal that takes colours, whatever the tests were started from.
struct ColourTerminalEnvironment {
    test::EnvironmentVariable term{"TERM", "xterm"};
    test::EnvironmentVariable noColour{"NO_COLOR", std::nullopt};
};

// A pseudo-terminal whose other end the test reads.
struct Terminal {
    int master = -1, slave = -1;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    std::string received() const {
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
        return text;
    }
};

struct ColourCase {
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.pc; }
    int pc;
    std::string code;
};

class ConsoleColour : public testing::TestWithParam<ColourCase> {};

TEST_P(ConsoleColour, IsTheSgrCodeOfThePcColour) {
    Terminal terminal;
    if (terminal.slave < 0) GTEST_SKIP() << "no pseudo-terminal here";
    ColourTerminalEnvironment environment;
    {
        Console console;
        openConsole(console, TextStream{terminal.slave});
        setTextColour(console, GetParam().pc);
        writeText(console, "x");
    }
    EXPECT_EQ(terminal.received(), GetParam().code + "x\x1B[0m");
}

INSTANTIATE_TEST_SUITE_P(Colours, ConsoleColour,
                         testing::Values(ColourCase{3, "\x1B[22;36m"}, ColourCase{4, "\x1B[22;31m"},
                                         ColourCase{14, "\x1B[1;33m"}, ColourCase{9, "\x1B[1;34m"},
                                         ColourCase{0, "\x1B[22;30m"}, ColourCase{31, "\x1B[1;37m"}));

TEST(Console, OnATerminalWithoutAColourLeavesTheTerminalsOwn) {
    Terminal terminal;
    if (terminal.slave < 0) GTEST_SKIP() << "no pseudo-terminal here";
    ColourTerminalEnvironment environment;
    {
        Console console;
        openConsole(console, TextStream{terminal.slave});
        clearScreen(console);
        writeFormatted(console, "%s %u", "left", 7u);
    }
    EXPECT_EQ(terminal.received(), "\x1B[2J\x1B[Hleft 7");
}

}  // namespace
}  // namespace brennik
