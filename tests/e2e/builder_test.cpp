// SPDX-License-Identifier: MIT
// The record builder's reads and writes that fail, made to fail by strace at
// the system call: one message naming the file, status 1, and the old output
// as it was, with nothing left beside it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/host.hpp"
#include "support/test_support.hpp"

namespace brennik::test {
namespace {

const std::string kBuilder = BRENNIK_MKUSERDAT_BINARY_FOR_TESTS;

// The builder under strace with the given options.
ProgramResult buildUnderStrace(const TempDir& dir, const std::vector<std::string>& straceOptions,
                               const std::vector<std::string>& arguments, const std::string& trace = "/dev/null") {
    std::vector<std::string> all = {"-o", trace};
    all.insert(all.end(), straceOptions.begin(), straceOptions.end());
    // A path to trace is the directory's file: strace would say so of a relative one.
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i - 1] == "-P" && all[i].front() != '/') all[i] = dir.file(all[i]);
    return runProgramUnderStrace(kBuilder, dir.path, std::move(all), arguments);
}

// A board's description, its user files of three days, and the outputs as
// an earlier run left them.
struct BuilderDir {
    TempDir dir;
    BuilderDir() {
        writeFile(dir.file("users.txt"), "A | 1 | NORMAL | - | 0 | 0\nB | 2 | NORMAL | - | 5 | 0\n");
        for (const char* name : {"A.DAT", "B.DAT", "C.DAT"})
            EXPECT_EQ(runProgram(kBuilder, {"users.txt", name}, dir.path).status, 0);
        writeFile(dir.file("USER.DAT"), "the old user file");
        writeFile(dir.file("H"), "the old history");
    }
    std::vector<std::string> files() const { return listDirectory(dir.path); }
};

const std::vector<std::string> kUserFile = {"users.txt", "USER.DAT"};
const std::vector<std::string> kOneDay = {"--history", "H", "2026-06-01", "A.DAT"};
const std::vector<std::string> kTwoDays = {"--history", "H", "2026-06-01", "A.DAT", "2026-06-02", "B.DAT"};
const std::vector<std::string> kThreeDays = {"--history", "H",     "2026-06-01", "A.DAT", "2026-06-02",
                                             "B.DAT",     "2026-06-03", "C.DAT"};

struct FailingCallCase : NamedCase {
    std::vector<std::string> arguments;
    std::vector<std::string> straceOptions;
    std::string standardError;
};

class FailingCalls : public testing::TestWithParam<FailingCallCase> {};

TEST_P(FailingCalls, AreOneMessageAndKeepTheOldOutput) {
    SKIP_WITHOUT_STRACE("make a call fail");
    BuilderDir board;
    std::vector<std::string> before = board.files();
    ProgramResult result = buildUnderStrace(board.dir, GetParam().straceOptions, GetParam().arguments);
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, GetParam().standardError);
    EXPECT_EQ(readFile(board.dir.file("USER.DAT")), "the old user file");
    EXPECT_EQ(readFile(board.dir.file("H")), "the old history");
    EXPECT_EQ(board.files(), before);
}

// The first write of a run is its output's (the coverage counters, written
// at the end, come later); an earlier day's history is kept in memory, and
// its failures are the output's.
INSTANTIATE_TEST_SUITE_P(
    SystemCalls, FailingCalls,
    testing::Values(
        FailingCallCase{"ReadingTheDescription", kUserFile,
                        {"-P", "users.txt", "-e", "inject=pread64:error=EIO:when=1"},
                        "brennik-mkuserdat: cannot read users.txt: Input/output error\n"},
        FailingCallCase{"WritingTheUserFile", kUserFile, {"-e", "inject=write:error=ENOSPC:when=1"},
                        "brennik-mkuserdat: cannot write USER.DAT: No space left on device\n"},
        FailingCallCase{"TheUserFilesDataSync", kUserFile, {"-e", "inject=fdatasync:error=EIO"},
                        "brennik-mkuserdat: cannot write USER.DAT: Input/output error\n"},
        FailingCallCase{"ReadingADaysUserFile", kTwoDays, {"-P", "B.DAT", "-e", "inject=pread64:error=EIO:when=1"},
                        "brennik-mkuserdat: cannot read B.DAT: Input/output error\n"},
        FailingCallCase{"WritingTheHistory", kOneDay, {"-e", "inject=write:error=ENOSPC:when=1"},
                        "brennik-mkuserdat: cannot write H: No space left on device\n"},
        FailingCallCase{"TheHistorysRename", kOneDay, {"-e", "inject=renameat,renameat2:error=EACCES"},
                        "brennik-mkuserdat: cannot write H: Permission denied\n"},
        FailingCallCase{"KeepingAnEarlierDayInMemory", kTwoDays, {"-e", "inject=memfd_create:error=EMFILE"},
                        "brennik-mkuserdat: cannot write H: Too many open files\n"},
        FailingCallCase{"WritingAnEarlierDayInMemory", kTwoDays, {"-e", "inject=write:error=ENOSPC:when=1"},
                        "brennik-mkuserdat: cannot write H: No space left on device\n"},
        // A day's step reads the day before's history back: the day it takes is named.
        FailingCallCase{"ReadingTheDayBeforeBack", kTwoDays,
                        {"-P", "/memfd:brennik", "-e", "inject=pread64:error=EIO:when=1"},
                        "brennik-mkuserdat: B.DAT: Input/output error\n"}),
    caseName);

// The last day's history copies the days it keeps from the day before's:
// a read of that copy that fails is told as the day's. The copy is the
// last read of the history in memory; a run traced first counts them.
TEST(BuilderHistory, ACopyOfAKeptDayThatCannotBeReadIsOneMessageAndKeepsTheOldHistory) {
    SKIP_WITHOUT_STRACE("make a read fail");
    BuilderDir board;
    TempDir traces;
    ProgramResult traced = buildUnderStrace(board.dir, {"-P", "/memfd:brennik", "-e", "trace=pread64"}, kThreeDays,
                                            traces.file("trace"));
    SKIP_IF_STRACE_REFUSED(traced);
    ASSERT_EQ(traced.status, 0) << traced.standardError;
    int reads = 0;
    std::istringstream trace(readFile(traces.file("trace")));
    for (std::string line; std::getline(trace, line);) reads += line.rfind("pread64(", 0) == 0 ? 1 : 0;
    ASSERT_GT(reads, 0);
    writeFile(board.dir.file("H"), "the old history");
    ProgramResult result = buildUnderStrace(
        board.dir, {"-P", "/memfd:brennik", "-e", "inject=pread64:error=EIO:when=" + std::to_string(reads)},
        kThreeDays);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-mkuserdat: C.DAT: Input/output error\n");
    EXPECT_EQ(readFile(board.dir.file("H")), "the old history");
}

}  // namespace
}  // namespace brennik::test
