// SPDX-License-Identifier: MIT
// The run's report to the program that started it: each message with its
// cause, one line each, on the descriptor that BRENNIK_REPORT_FD names, and
// only where that is a number above the standard streams' that is open when
// the run starts; every other value is none, and the report goes nowhere,
// least of all into a stream or a file of the run's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "e2e/board.hpp"

namespace brennik::test {
namespace {

// A board whose plain bulletin cannot be made (a directory stands at its
// name): one failure, told while the other bulletins' new files are open.
struct FailingBoard : Board {
    FailingBoard() { ::mkdir(file("BULLET01.ASC").c_str(), 0755); }
};

const std::string kReported = "Open error on BULLET01.ASC. (Is a directory)\n";

struct ReportedRun {
    ProgramResult result;
    std::string onThree, onFour;  // what descriptors 3 and 4 received, where they were open
};

// A run with the variable set (or, with nothing, unset) and nothing of the
// tests' own open in it: descriptors 3 and 4 are files of the test's where
// reportOpen says so, else nothing is open above the standard streams.
ReportedRun runReporting(const Board& board, const std::optional<std::string>& named, bool reportOpen) {
    TempDir streams;
    const std::string three = streams.file("three"), four = streams.file("four");
    const char* threePath = three.c_str();
    const char* fourPath = four.c_str();
    pid_t child = startProgram({.program = BRENNIK_BINARY_FOR_TESTS,
                                .directory = board.dir.path,
                                .outputFile = streams.file("output"),
                                .errorFile = streams.file("error"),
                                .environment = {{"BRENNIK_REPORT_FD", named}},
                                .prepare = [threePath, fourPath, reportOpen] {
                                    ::close_range(3, ~0u, 0);
                                    return !reportOpen ||
                                           (::open(threePath, O_WRONLY | O_CREAT | O_APPEND, 0600) == 3 &&
                                            ::open(fourPath, O_WRONLY | O_CREAT | O_APPEND, 0600) == 4);
                                }});
    ReportedRun run;
    run.result.status = waitForExit(child);
    run.result.standardOutput = readFile(streams.file("output"));
    run.result.standardError = readFile(streams.file("error"));
    if (reportOpen) {
        run.onThree = readFile(three);
        run.onFour = readFile(four);
    }
    return run;
}

// The run as it is told without a report: the message on standard output,
// its cause on the console, and the other bulletins as a run makes them.
void expectTheRunAlone(const Board& board, const ProgramResult& result, const std::string& what) {
    static const Bulletins reference = Bulletins::ofARun(smallBoard());
    EXPECT_EQ(result.status, 1) << what;
    EXPECT_EQ(result.standardOutput, "Open error on BULLET01.ASC.\n") << what;
    EXPECT_NE(result.standardError.find("\r\nbrennik: BULLET01.ASC: Is a directory\r\n"), std::string::npos)
        << what << ": " << result.standardError;
    EXPECT_EQ(result.standardError.find(kReported), std::string::npos) << what << ": " << result.standardError;
    for (const char* name : {"BULLET01.ANS", "BULLET01.BBS"})
        EXPECT_EQ(readFile(board.file(name)), reference[name]) << what << ": " << name;
}

struct ReportCase : NamedCase {
    std::optional<std::string> named;
    int reportedOn;  // the descriptor the report goes to, 0 for none
};

class ReportDescriptors : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportDescriptors, AreANumberAboveTheStandardStreamsOpenAtTheStart) {
    FailingBoard board;
    ReportedRun run = runReporting(board, GetParam().named, true);
    expectTheRunAlone(board, run.result, GetParam().name);
    EXPECT_EQ(run.onThree, GetParam().reportedOn == 3 ? kReported : "");
    EXPECT_EQ(run.onFour, GetParam().reportedOn == 4 ? kReported : "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReportDescriptors,
    testing::Values(ReportCase{"Three", "3", 3}, ReportCase{"ThreeWithLeadingZeros", "003", 3},
                    ReportCase{"Four", "4", 4}, ReportCase{"FourWithLeadingZeros", "0004", 4},
                    ReportCase{"Unset", std::nullopt, 0}, ReportCase{"Empty", "", 0},
                    ReportCase{"OneNotOpen", "5", 0}, ReportCase{"ALetterBefore", "x3", 0},
                    ReportCase{"NotANumber", "3x", 0}, ReportCase{"ASign", "+3", 0}, ReportCase{"Negative", "-3", 0},
                    ReportCase{"TheStandardInput", "0", 0}, ReportCase{"TheStandardOutput", "1", 0},
                    ReportCase{"TheStandardError", "2", 0},
                    // Past any descriptor, however long: read no further.
                    ReportCase{"PastAnyDescriptor", "100003", 0}, ReportCase{"FarPast", std::string(40, '9') + "3", 0},
                    // 2^32 + 3: a number that wraps round to 3 is still none.
                    ReportCase{"ANumberThatWrapsRoundToThree", "4294967299", 0}),
    caseName);

// A number the starter left free is none, even where the run's own files
// take it by the time there is something to report: the report goes into
// no bulletin, whichever number that is.
TEST(ReportDescriptors, ThatNothingHoldsAtTheStartAreNoneWhateverTheRunOpensThere) {
    FailingBoard board;
    for (int number = 3; number < 64; ++number) {
        ReportedRun run = runReporting(board, std::to_string(number), false);
        expectTheRunAlone(board, run.result, std::to_string(number));
    }
}

}  // namespace
}  // namespace brennik::test
