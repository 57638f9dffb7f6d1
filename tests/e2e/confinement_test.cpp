// The run confines itself: what a run taken over could still do is refused
// (shown by a probe that runs the program's own stages under the program's
// own confinement), the bulletins are what they would be without it, and
// --version tells a SysOp whether this host gives the confinement.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>

#include "e2e/board.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

// What the running kernel's Landlock is: its ABI, or 0 without one.
int kernelLandlockAbi() {
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

bool kernelHasSeccomp() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Seccomp:", 0) == 0) return true;
    return false;
}

// The small board's renderings as the published layout spells them.
ExpectedInput smallBoardBulletin() {
    ExpectedInput in;
    in.columns[0] = {{75, "BOB"}, {40, "ALICE"}, {12, "CAROL"}, {9, "FRANK"}};
    in.columns[1] = {{70000, "FRANK"}, {300, "ALICE"}, {120, "BOB"}};
    in.columns[2] = {{55, "CAROL"}, {10, "ALICE"}, {1, "FRANK"}};
    return in;
}

TEST(Confinement, RefusesWhatTheRunNeverDoesAndPublishesTheSameBulletins) {
    if (kernelLandlockAbi() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    Board board;
    TempDir outside;
    writeFile(outside.file("secret"), "the host's secret");
    ProgramResult probe = runProgram(BRENNIK_PROBE_BINARY, {outside.file("secret"), outside.path}, board.dir.path);
    EXPECT_EQ(probe.status, 0) << probe.standardError;
    std::string expected =
        "read a file outside: EACCES\n"
        "make a file elsewhere: EACCES\n"
        // The board's files may still be opened for writing until every file
        // the run writes is open; then nothing may.
        "open USER.DAT for writing, first layer: done\n"
        "open an internet socket: EPERM\n"
        "open a local socket: EPERM\n";
    // LeakSanitizer traces the process at its end, so a sanitized build lets
    // ptrace through, and the request finds no one to trace.
    expected += kSanitized ? "trace a process: ESRCH\n" : "trace a process: EPERM\n";
    expected +=
        "start a program: EPERM\n"
        "open USER.DAT for writing, second layer: EACCES\n"
        "published: all three\n";
    EXPECT_EQ(probe.standardOutput, expected);
    EXPECT_EQ(listDirectory(outside.path), std::vector<std::string>{"secret"});
    ExpectedInput in = smallBoardBulletin();
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(in));
    EXPECT_EQ(readFile(board.file("BULLET01.ANS")), expectedAnsi(in));
    EXPECT_EQ(readFile(board.file("BULLET01.BBS")), expectedAvatar(in));
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                                      "USER.DAT"}));
}

TEST(Confinement, BulletinsElsewhereAndThroughOwnLinksArePublishedConfined) {
    TempDir elsewhere, linked;
    Board board(smallBoard(), "PATH " + elsewhere.file("top") + "\n");
    writeFile(linked.file("real.ANS"), "old");
    ASSERT_EQ(::symlink(linked.file("real.ANS").c_str(), elsewhere.file("top.ANS").c_str()), 0);
    ProgramResult run = board.run();
    EXPECT_EQ(run.status, 0) << run.standardOutput;
    ExpectedInput in = smallBoardBulletin();
    EXPECT_EQ(readFile(elsewhere.file("top.ASC")), expectedPlain(in));
    EXPECT_EQ(readFile(linked.file("real.ANS")), expectedAnsi(in));
    EXPECT_EQ(readFile(elsewhere.file("top.BBS")), expectedAvatar(in));
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

TEST(Confinement, VersionSaysConfinedWhereTheKernelGivesIt) {
    TempDir empty;
    ProgramResult version = runBrennik({"--version"}, empty.path);
    ASSERT_EQ(version.status, 0);
    std::string report = version.standardOutput.substr(version.standardOutput.find('\n') + 1);
    int abi = kernelLandlockAbi();
    if (abi < 1 && !kernelHasSeccomp()) {
        EXPECT_EQ(report.rfind("unconfined: ", 0), 0u) << report;
        GTEST_SKIP() << "this kernel gives neither Landlock nor seccomp: " << report;
    }
    std::string expected = "confined: ";
    expected += abi >= 1 ? "Landlock ABI " + std::to_string(abi) : "no Landlock";
    EXPECT_EQ(report.substr(0, expected.size()), expected) << report;
    if (kernelHasSeccomp()) {
        EXPECT_NE(report.find(", seccomp\n"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace brennik::test
