// SPDX-License-Identifier: MIT
// The record builder's files met as brennik meets its own: run by root in a
// board that another account may write, it follows no link of that account,
// reads only regular files, and replaces its output whole, never through a
// link and never by emptying the file that stood there, and syncs its
// directory once it is named; a history it makes is private to its owner, a
// user file takes the umask. A description is read up to 64 MiB, from a file
// or from standard input alike.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace brennik::test {
namespace {

constexpr uid_t kOtherAccount = 65534;
const std::string kDescription = "A | 1 | NORMAL | - | 0 | 0\n";

// A user file the builder made, for its --history.
std::string aUserFile(const TempDir& dir, const std::string& name) {
    writeFile(dir.file("users.txt"), kDescription);
    EXPECT_EQ(runProgram(BRENNIK_MKUSERDAT_BINARY, {"users.txt", name}, dir.path).status, 0);
    return name;
}

std::string modeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "none";
    return std::to_string(info.st_mode & 07777) + (S_ISLNK(info.st_mode) ? " link" : "");
}

TEST(BuilderFiles, AHistoryAtAnotherAccountsLinkReplacesTheLinkAndLeavesItsTarget) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another account here";
    TempDir dir;
    writeFile(dir.file("secret"), "root's own");
    ASSERT_EQ(::chmod(dir.file("secret").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("secret", dir.file("BRENNIK.HST").c_str()), 0);
    ASSERT_EQ(::lchown(dir.file("BRENNIK.HST").c_str(), kOtherAccount, kOtherAccount), 0);
    aUserFile(dir, "USER.DAT");
    ProgramResult made =
        runProgram(BRENNIK_MKUSERDAT_BINARY, {"--history", "BRENNIK.HST", "2026-06-01", "USER.DAT"}, dir.path);
    EXPECT_EQ(made.status, 0) << made.standardError;
    EXPECT_EQ(readFile(dir.file("secret")), "root's own");
    EXPECT_EQ(modeOf(dir.file("BRENNIK.HST")), std::to_string(0600));
}

TEST(BuilderFiles, AUserFileThroughAnotherAccountsLinkIsNeverRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another account here";
    TempDir dir;
    writeFile(dir.file("secret"), std::string(2048, 's'));
    ASSERT_EQ(::chmod(dir.file("secret").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("secret", dir.file("kept.dat").c_str()), 0);
    ASSERT_EQ(::lchown(dir.file("kept.dat").c_str(), kOtherAccount, kOtherAccount), 0);
    ProgramResult made =
        runProgram(BRENNIK_MKUSERDAT_BINARY, {"--history", "H", "2026-06-01", "kept.dat"}, dir.path);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.standardError, "brennik-mkuserdat: cannot read kept.dat: it is a symbolic link of another account\n");
    EXPECT_EQ(listDirectory(dir.path), (std::vector<std::string>{"kept.dat", "secret"}));
}

// The output of each way of making files, standing as a hard link of another
// file: that file keeps its bytes, the name gets the new file.
TEST(BuilderFiles, AnOutputThatIsAHardLinkIsReplacedNotWrittenThrough) {
    for (bool history : {false, true}) {
        TempDir dir;
        writeFile(dir.file("victim"), "precious");
        ASSERT_EQ(::link(dir.file("victim").c_str(), dir.file("OUT").c_str()), 0);
        aUserFile(dir, "USER.DAT");
        std::vector<std::string> arguments = history
            ? std::vector<std::string>{"--history", "OUT", "2026-06-01", "USER.DAT"}
            : std::vector<std::string>{"users.txt", "OUT"};
        ProgramResult made = runProgram(BRENNIK_MKUSERDAT_BINARY, arguments, dir.path);
        EXPECT_EQ(made.status, 0) << made.standardError;
        EXPECT_EQ(readFile(dir.file("victim")), "precious") << history;
        EXPECT_NE(readFile(dir.file("OUT")), "precious") << history;
    }
}

// Made private whatever the umask; a FIFO is no user file to read.
TEST(BuilderFiles, AHistoryIsPrivateAndAFifoIsNoUserFile) {
    TempDir dir;
    aUserFile(dir, "USER.DAT");
    ProgramResult made = runProgram("/bin/sh",
                                    {"-c", "umask 0; exec \"$0\" --history H 2026-06-01 USER.DAT",
                                     BRENNIK_MKUSERDAT_BINARY},
                                    dir.path);
    EXPECT_EQ(made.status, 0) << made.standardError;
    EXPECT_EQ(modeOf(dir.file("H")), std::to_string(0600));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ProgramResult refused = runProgram(BRENNIK_MKUSERDAT_BINARY, {"--history", "H2", "2026-06-01", "pipe"}, dir.path);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.standardError, "brennik-mkuserdat: cannot read pipe: it is a FIFO, not a regular file\n");
}

// A user file is no private file: it takes the umask, as a bulletin does.
TEST(BuilderFiles, AUserFileTakesTheUmask) {
    TempDir dir;
    writeFile(dir.file("users.txt"), kDescription);
    ProgramResult made =
        runProgram("/bin/sh", {"-c", "umask 027; exec \"$0\" users.txt USER.DAT", BRENNIK_MKUSERDAT_BINARY}, dir.path);
    EXPECT_EQ(made.status, 0) << made.standardError;
    EXPECT_EQ(modeOf(dir.file("USER.DAT")), std::to_string(0640));
}

struct SyncCase : NamedCase {
    std::vector<std::string> arguments;  // the output in out/
    std::string output;
};

class SyncedOutputs : public testing::TestWithParam<SyncCase> {};

// Each output is named durably: its directory is synced once it is renamed.
TEST_P(SyncedOutputs, HaveTheirDirectorySyncedAfterTheRename) {
    SKIP_WITHOUT_STRACE("watch the syncs");
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
    aUserFile(dir, "USER.DAT");
    ProgramResult made = runProgramUnderStrace(
        BRENNIK_MKUSERDAT_BINARY, dir.path,
        {"-y", "-o", dir.file("trace"), "-e", "trace=rename,renameat,renameat2,fsync"}, GetParam().arguments);
    SKIP_IF_STRACE_REFUSED(made);
    ASSERT_EQ(made.status, 0) << made.standardError;
    const std::string out = "<" + dir.file("out") + ">";
    std::string trace = readFile(dir.file("trace"));
    std::size_t renamed = trace.find("\"" + GetParam().output + "\") = 0");
    ASSERT_NE(renamed, std::string::npos) << trace;
    std::istringstream after(trace.substr(renamed));
    bool synced = false;
    for (std::string line; std::getline(after, line);)
        synced = synced || (line.starts_with("fsync(") && line.find(out + ")") != std::string::npos);
    EXPECT_TRUE(synced) << trace;
}

INSTANTIATE_TEST_SUITE_P(Outputs, SyncedOutputs,
                         testing::Values(SyncCase{"AUserFile", {"users.txt", "out/USER.DAT"}, "USER.DAT"},
                                         SyncCase{"AHistory", {"--history", "out/BRENNIK.HST", "2026-06-01", "USER.DAT"},
                                                  "BRENNIK.HST"}),
                         caseName);

struct DescriptionSizeCase : NamedCase {
    bool fromStandardInput;  // through a pipe, else the file named
    std::size_t size;
    std::string standardError;
};

class DescriptionSizes : public testing::TestWithParam<DescriptionSizeCase> {};

// A description as large as the builder takes (64 MiB) is read whole, here
// one line it refuses; one byte more is too large, and nothing is made.
TEST_P(DescriptionSizes, AreReadUpTo64MiBAndRefusedAbove) {
    const DescriptionSizeCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("users.txt"), std::string(c.size, 'x'));
    ProgramResult made = c.fromStandardInput
        ? runProgram("/bin/sh", {"-c", "cat users.txt | \"$0\" - USER.DAT", BRENNIK_MKUSERDAT_BINARY}, dir.path)
        : runProgram(BRENNIK_MKUSERDAT_BINARY, {"users.txt", "USER.DAT"}, dir.path);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.standardError, c.standardError);
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{"users.txt"});
}

constexpr std::size_t kLargestDescription = 64u << 20;
const std::string kReadWhole = ": line 1: expected 6 fields separated by '|'\n";

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DescriptionSizes,
    testing::Values(
        DescriptionSizeCase{"AFileOfTheLargestSize", false, kLargestDescription, "brennik-mkuserdat: users.txt" + kReadWhole},
        DescriptionSizeCase{"AFileOneByteLarger", false, kLargestDescription + 1,
                            "brennik-mkuserdat: cannot read users.txt: File too large\n"},
        DescriptionSizeCase{"StandardInputOfTheLargestSize", true, kLargestDescription,
                            "brennik-mkuserdat: -" + kReadWhole},
        DescriptionSizeCase{"StandardInputOneByteLarger", true, kLargestDescription + 1,
                            "brennik-mkuserdat: cannot read standard input: File too large\n"}),
    caseName);

TEST(BuilderFiles, AStandardInputThatCannotBeReadIsTheReadsMessage) {
    TempDir dir;
    ProgramResult made = runProgram("/bin/sh", {"-c", "exec \"$0\" - USER.DAT < .", BRENNIK_MKUSERDAT_BINARY}, dir.path);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.standardError, "brennik-mkuserdat: cannot read standard input: Is a directory\n");
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{});
}

// A history is one board's: a day's user file of another board than the day
// before's is refused as a run refuses it, naming that file.
TEST(BuilderFiles, AHistoryOfAnotherBoardOnALaterDayIsRefused) {
    TempDir dir;
    aUserFile(dir, "A.DAT");
    writeFile(dir.file("other.txt"), "B | 1 | NORMAL | - | 0 | 0\nC | 2 | NORMAL | - | 0 | 0\n");
    ASSERT_EQ(runProgram(BRENNIK_MKUSERDAT_BINARY, {"other.txt", "B.DAT"}, dir.path).status, 0);
    ProgramResult made = runProgram(BRENNIK_MKUSERDAT_BINARY,
                                    {"--history", "H", "2026-06-01", "A.DAT", "2026-06-02", "B.DAT"}, dir.path);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.standardError, "brennik-mkuserdat: B.DAT: not this board's history\n");
    EXPECT_EQ(listDirectory(dir.path), (std::vector<std::string>{"A.DAT", "B.DAT", "other.txt", "users.txt"}));
}

TEST(BuilderFiles, ADescriptionOfADashIsStandardInput) {
    TempDir dir;
    ProgramResult made = runProgram("/bin/sh", {"-c", "printf '%s\\n' 'A | 1 | NORMAL | - | 0 | 0' | \"$0\" - USER.DAT",
                                                BRENNIK_MKUSERDAT_BINARY},
                                    dir.path);
    EXPECT_EQ(made.status, 0) << made.standardError;
    EXPECT_EQ(readFile(dir.file("USER.DAT")).size(), 1024u);
}

}  // namespace
}  // namespace brennik::test
