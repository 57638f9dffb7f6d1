// SPDX-License-Identifier: MIT
// The board's history steers what a run with a period counts, so it is
// trusted as the control file is: a history is read only when it is the
// running user's, root's or the board directory's owner's and no one else
// may write it. Another account's planted history ends the run before
// anything is written, and a check says why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/board.hpp"

namespace brennik::test {
namespace {

constexpr uid_t kOtherAccount = 65534;
const std::string kPlanted = "a history another account chose";

struct TrustCase : NamedCase {
    std::function<void(const Board&)> prepare;  // given the planted history
    bool needsRoot;
    std::string standardOutput;
    std::string cause;
};

class HistoryTrust : public testing::TestWithParam<TrustCase> {};

// The history stands as planted, and nothing of the run is written.
TEST_P(HistoryTrust, DecidesWhetherTheHistoryIsRead) {
    const TrustCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account here";
    Board board(smallBoard(), "PERIOD MONTH\n");
    writeFile(board.file("BRENNIK.HST"), kPlanted);
    ASSERT_EQ(::chmod(board.file("BRENNIK.HST").c_str(), 0644), 0);
    c.prepare(board);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    EXPECT_NE(result.standardError.find("brennik: BRENNIK.HST: " + c.cause + "\r\n"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(readFile(board.file("BRENNIK.HST")), kPlanted);
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "USER.DAT"}));
    ProgramResult check = board.run({"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.standardOutput, "BRENNIK.HST: " + c.cause + "\n");
}

const std::string kRefused = "Open failure on BRENNIK.HST.\n";
const std::string kUntrusted = "another account may change it";

INSTANTIATE_TEST_SUITE_P(
    Histories, HistoryTrust,
    testing::Values(
        // Planted in a board others may write (sticky, as /tmp is).
        TrustCase{"OfAnotherAccount",
                  [](const Board& b) {
                      ASSERT_EQ(::chmod(b.dir.path.c_str(), 01777), 0);
                      ASSERT_EQ(::chown(b.file("BRENNIK.HST").c_str(), kOtherAccount, kOtherAccount), 0);
                  },
                  true, kRefused, kUntrusted},
        TrustCase{"WritableByItsGroup",
                  [](const Board& b) { ASSERT_EQ(::chmod(b.file("BRENNIK.HST").c_str(), 0664), 0); }, false, kRefused,
                  kUntrusted},
        TrustCase{"WritableByAll",
                  [](const Board& b) { ASSERT_EQ(::chmod(b.file("BRENNIK.HST").c_str(), 0646), 0); }, false, kRefused,
                  kUntrusted},
        // The board's own account's history is read (and this one is no
        // history at all).
        TrustCase{"OfTheBoardsOwner",
                  [](const Board& b) {
                      ASSERT_EQ(::chown(b.dir.path.c_str(), kOtherAccount, kOtherAccount), 0);
                      ASSERT_EQ(::chown(b.file("BRENNIK.HST").c_str(), kOtherAccount, kOtherAccount), 0);
                  },
                  true, "Read Error on BRENNIK.HST.\n", "not a history of this program"}),
    caseName);

}  // namespace
}  // namespace brennik::test
