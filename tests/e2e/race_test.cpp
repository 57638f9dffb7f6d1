// SPDX-License-Identifier: MIT
// Races with another account: an entry the resolver has looked at is swapped
// for that account's link before the run opens it. strace holds the open at
// its entry while the test swaps the entry, once the trace shows that the run
// has reached that very call; the open then meets the link, and must refuse it
// rather than follow it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include "e2e/board.hpp"
#include "e2e/host.hpp"

namespace brennik::test {
namespace {

constexpr uid_t kBbs = 65534;  // the BBS's account: nobody

// Which openat of an undisturbed run of the board opens the name, as strace
// counts the calls of a kind: 0 when none does.
int nthOpenOf(const Board& board, const std::string& quotedName) {
    TempDir traces;
    ProgramResult traced = runUnderStrace(board.dir.path, {"-o", traces.file("trace")});
    if (traced.status != 0) return 0;
    for (const SystemCall& call : systemCallsOf(readFile(traces.file("trace"))))
        if (call.name == "openat" && call.line.find(", " + quotedName + ", ") != std::string::npos) return call.nth;
    return 0;
}

struct RaceCase : NamedCase {
    std::string control;
    std::string held;  // the name whose first open is held, as strace quotes it
    // Makes what the run would find, and swaps the entry for the BBS's link
    // to elsewhere.
    std::function<void(const Board&, const std::string& elsewhere)> prepare, swap;
    int status;
    std::string standardOutput;
    std::vector<std::string> elsewhereFiles;
};

class Races : public testing::TestWithParam<RaceCase> {};

TEST_P(Races, AnEntrySwappedForALinkBeforeItsOpenIsNotFollowed) {
    const RaceCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another account here";
    SKIP_WITHOUT_STRACE("hold a call");
    // A swap that comes after the open has returned proves nothing: tried
    // again with the call held longer.
    for (long heldFor : {1000000l, 4000000l, 16000000l}) {
        Board board(smallBoard(), c.control);
        TempDir elsewhere;
        c.prepare(board, elsewhere.path);
        int nth = nthOpenOf(board, c.held);
        ASSERT_GT(nth, 0) << c.held;
        HeldRun run = runHeldAt(board, HeldCall{"openat", nth, heldFor, ""}, [&] { c.swap(board, elsewhere.path); });
        SKIP_IF_STRACE_REFUSED(run.result);
        if (!run.inTime) continue;
        EXPECT_EQ(run.result.status, c.status) << run.result.standardError;
        EXPECT_EQ(run.result.standardOutput, c.standardOutput);
        EXPECT_EQ(listDirectory(elsewhere.path), c.elsewhereFiles);
        return;
    }
    FAIL() << "the run never waited long enough at the open for the swap";
}

INSTANTIATE_TEST_SUITE_P(
    Host, Races,
    testing::Values(
        // The directory of PATH: had the open followed the link, the plain
        // bulletin would have been made elsewhere.
        RaceCase{"ADirectoryOfThePath", "PATH bullets/top\n", "\"bullets\"",
                 [](const Board& b, const std::string&) { ASSERT_EQ(::mkdir(b.file("bullets").c_str(), 0755), 0); },
                 [](const Board& b, const std::string& elsewhere) {
                     ASSERT_EQ(::rename(b.file("bullets").c_str(), b.file("real").c_str()), 0);
                     ASSERT_EQ(::symlink(elsewhere.c_str(), b.file("bullets").c_str()), 0);
                     ASSERT_EQ(::lchown(b.file("bullets").c_str(), kBbs, kBbs), 0);
                 },
                 1, "Open error on bullets/top.ASC.\nOpen error on bullets/top.ANS.\nOpen error on bullets/top.BBS.\n",
                 {}},
        // The user file: had the open followed the link, a private file's
        // names would have been published.
        RaceCase{"TheUserFile", "", "\"USER.DAT\"",
                 [](const Board&, const std::string& elsewhere) {
                     writeFile(elsewhere + "/private",
                               tools::buildUserFile({{"SYSOP", 1}, {"A PRIVATE NAME", 99, 0x50, 0, 0, 99, 99}}));
                 },
                 [](const Board& b, const std::string& elsewhere) {
                     ASSERT_EQ(::rename(b.file("USER.DAT").c_str(), b.file("users").c_str()), 0);
                     ASSERT_EQ(::symlink((elsewhere + "/private").c_str(), b.file("USER.DAT").c_str()), 0);
                     ASSERT_EQ(::lchown(b.file("USER.DAT").c_str(), kBbs, kBbs), 0);
                 },
                 1, "Open failure on USER.DAT.\n", {"private"}}),
    caseName);

}  // namespace
}  // namespace brennik::test
