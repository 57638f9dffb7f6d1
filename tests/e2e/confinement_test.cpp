// SPDX-License-Identifier: MIT
// The run confines itself: what a run taken over could still do is refused
// (shown by a probe that runs the program's own stages under the program's
// own confinement), the bulletins are what they would be without it, and
// --version tells a SysOp whether this host gives the confinement.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>

#include "e2e/board.hpp"
#include "e2e/host.hpp"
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

// brennik started under a filter of the test's that makes the kernel seem to
// lack what it has: Landlock's calls fail with the error given, and so, when
// asked, does the installing of a seccomp filter. Gives the run's result.
ProgramResult runWithoutConfinement(const Board& board, int landlockError, bool seccompRefused,
                                    const std::vector<std::string>& arguments) {
    TempDir streams;
    pid_t child = ::fork();
    if (child == 0) {
        scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
        bool built = filter != nullptr;
        for (const char* call : {"landlock_create_ruleset", "landlock_add_rule", "landlock_restrict_self"})
            built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(landlockError)),
                                                ::seccomp_syscall_resolve_name(call), 0) == 0;
        if (seccompRefused)
            built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 0) == 0;
        if (!built || ::seccomp_load(filter) != 0) ::_exit(99);
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(::open(streams.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(streams.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        if (::chdir(board.dir.path.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(BRENNIK_BINARY_FOR_TESTS)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ProgramResult result;
    result.status = waitForExit(child);
    result.standardOutput = readFile(streams.file("out"));
    result.standardError = readFile(streams.file("err"));
    return result;
}

struct WithoutCase {
    friend void PrintTo(const WithoutCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int landlockError;
    bool seccompRefused;
    std::string report;
};

class WithoutConfinement : public testing::TestWithParam<WithoutCase> {};

// Where the kernel lacks it, the run goes on as it would have and says
// nothing of it; --version tells why.
TEST_P(WithoutConfinement, TheRunGoesOnAsItWouldHaveAndVersionSaysWhy) {
    const WithoutCase& c = GetParam();
    Board board;
    ProgramResult confined = Board().run();
    ProgramResult run = runWithoutConfinement(board, c.landlockError, c.seccompRefused, {});
    if (run.status == 99) GTEST_SKIP() << "no seccomp filter of the test's own here";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, confined.standardError);
    ExpectedInput in = smallBoardBulletin();
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(in));
    EXPECT_EQ(readFile(board.file("BULLET01.BBS")), expectedAvatar(in));
    ProgramResult version = runWithoutConfinement(board, c.landlockError, c.seccompRefused, {"--version"});
    EXPECT_EQ(version.standardOutput, "brennik 3.0\n" + c.report + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, WithoutConfinement,
    testing::Values(WithoutCase{"NeitherLandlockNorSeccomp", ENOSYS, true,
                                "unconfined: no Landlock (the kernel has no Landlock), no seccomp (seccomp refused: "
                                "Invalid argument)"},
                    WithoutCase{"LandlockTurnedOff", EOPNOTSUPP, false,
                                "confined: no Landlock (Landlock is turned off in this kernel), seccomp"},
                    WithoutCase{"LandlockRefused", EPERM, false,
                                "confined: no Landlock (Landlock refused: Operation not permitted), seccomp"}),
    [](const auto& row) { return std::string(row.param.name); });

// The first Landlock ABIs, as an older kernel reports them: the run takes the
// rights they know and leaves the rest, and publishes the same bulletins.
TEST(Confinement, AnOlderLandlockIsUsedForWhatItOffers) {
    if (kernelLandlockAbi() < 5) GTEST_SKIP() << "this kernel's Landlock is older than the ABIs tried";
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here to report an older ABI";
    for (int abi : {1, 2, 3, 4}) {
        Board board;
        std::string inject = "inject=landlock_create_ruleset:retval=" + std::to_string(abi) + ":when=1";
        ProgramResult run = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", inject});
        if (straceRefused(run)) GTEST_SKIP() << "strace cannot trace here: " << run.standardError;
        EXPECT_EQ(run.status, 0) << abi;
        EXPECT_EQ(readFile(board.file("BULLET01.ANS")), expectedAnsi(smallBoardBulletin())) << abi;
        ProgramResult version = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", inject}, {"--version"});
        EXPECT_NE(version.standardOutput.find("confined: Landlock ABI " + std::to_string(abi) + ", seccomp"),
                  std::string::npos)
            << version.standardOutput;
    }
}

}  // namespace
}  // namespace brennik::test
