// SPDX-License-Identifier: MIT
// The record builder's files met as brennik meets its own: run by root in a
// board that another account may write, it follows no link of that account,
// reads only regular files, and replaces its output whole, never through a
// link and never by emptying the file that stood there; a history it makes
// is private to its owner.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file of that size without a block of its own: NUL bytes, read as they are.
void sparseFile(const std::string& path, off_t size) {
    writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0) << path;
}

struct DescriptionSizeCase : NamedCase {
    off_t size;
    bool standardInput;
    std::string standardError;
};

class DescriptionSizes : public testing::TestWithParam<DescriptionSizeCase> {};

// 64 MiB are read whole, and then taken for what they say; a byte more is
// more than any description, from a file or from standard input.
TEST_P(DescriptionSizes, AreReadUpTo64MiB) {
    const DescriptionSizeCase& c = GetParam();
    TempDir dir;
    sparseFile(dir.file("big.txt"), c.size);
    ProgramResult made = c.standardInput
        ? runProgram("/bin/sh", {"-c", "exec \"$0\" - USER.DAT < big.txt", BRENNIK_MKUSERDAT_BINARY}, dir.path)
        : runProgram(BRENNIK_MKUSERDAT_BINARY, {"big.txt", "USER.DAT"}, dir.path);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.standardError, c.standardError);
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{"big.txt"});
}

constexpr off_t kLargestDescription = off_t{64} << 20;

INSTANTIATE_TEST_SUITE_P(
    Sizes, DescriptionSizes,
    testing::Values(DescriptionSizeCase{"TheLargest", kLargestDescription, false,
                                        "brennik-mkuserdat: big.txt: line 1: expected 6 fields separated by '|'\n"},
                    DescriptionSizeCase{"OneByteMore", kLargestDescription + 1, false,
                                        "brennik-mkuserdat: cannot read big.txt: File too large\n"},
                    DescriptionSizeCase{"TheLargestOnStandardInput", kLargestDescription, true,
                                        "brennik-mkuserdat: -: line 1: expected 6 fields separated by '|'\n"},
                    DescriptionSizeCase{"OneByteMoreOnStandardInput", kLargestDescription + 1, true,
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
