// SPDX-License-Identifier: MIT
// The I/O a run does, seen in its system calls: the reads of USER.DAT, how
// it is opened, the syncs that make the bulletins durable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <ostream>
#include <regex>
#include <sstream>

#include "e2e/board.hpp"
#include "e2e/host.hpp"

namespace brennik::test {
namespace {

bool haveStrace() { return ::access("/usr/bin/strace", X_OK) == 0; }

// The calls of a trace made with -y on a descriptor of a file of that name,
// each as "call size @offset" (reads) or the call's name alone.
std::vector<std::string> callsOn(const std::string& trace, const std::string& fileName) {
    static const std::regex positioned(R"(^(\w+)\(\d+<[^>]*>, .*, (\d+), (\d+)\) += -?\d+)");
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::size_t path = line.find("/" + fileName + ">");
        if (path == std::string::npos || line.find('(') > path) continue;
        std::smatch match;
        if (std::regex_search(line, match, positioned)) {
            calls.push_back(match[1].str() + " " + match[2].str() + " @" + match[3].str());
        } else {
            calls.push_back(line.substr(0, line.find('(')));
        }
    }
    return calls;
}

// ---- The reads of USER.DAT ----------------------------------------------------

std::vector<std::string> namesAt(std::initializer_list<int> records) {
    std::vector<std::string> reads;
    for (int record : records) reads.push_back("pread64 35 @" + std::to_string((record - 1) * 1024));
    return reads;
}

// Each pass reads the file in one block (seven records), then each
// candidate's name in one read of the 35 bytes an index record keeps, best
// first; no whole record is read a second time.
TEST(UserFileReads, AreOneBlockAPassAndOneReadOfTheNamesBytesPerCandidate) {
    if (!haveStrace()) GTEST_SKIP() << "no strace here to watch the reads";
    Board board;
    TempDir traces;
    ProgramResult result = runUnderStrace(
        board.dir.path, {"-y", "-o", traces.file("trace"), "-e", "trace=read,pread64,readv,preadv,preadv2"});
    if (straceRefused(result)) GTEST_SKIP() << "strace cannot trace here: " << result.standardError;
    ASSERT_EQ(result.status, 0) << result.standardOutput;
    std::vector<std::string> expected;
    const std::string block = "pread64 7168 @0";
    // Callers BOB, ALICE, CAROL, FRANK; downloaders FRANK, ALICE, BOB;
    // uploaders CAROL, ALICE, FRANK.
    for (const std::vector<std::string>& names :
         {namesAt({3, 2, 4, 7}), namesAt({7, 2, 3}), namesAt({4, 2, 7})}) {
        expected.push_back(block);
        expected.insert(expected.end(), names.begin(), names.end());
    }
    EXPECT_EQ(callsOn(readFile(traces.file("trace")), "USER.DAT"), expected);
}

// ---- The user file's access time -------------------------------------------

constexpr time_t kLongAgo = 946684800;  // 2000-01-01

void makeOld(const std::string& path) {
    const timespec times[2] = {{kLongAgo, 0}, {kLongAgo + 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t accessTimeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_atim.tv_sec;
}

// Whether a read here updates an access time long past, as the default
// relatime does; not on a file system mounted noatime.
bool accessTimesKept() {
    TempDir dir;
    writeFile(dir.file("probe"), "probe");
    makeOld(dir.file("probe"));
    (void)readFile(dir.file("probe"));
    return accessTimeOf(dir.file("probe")) != kLongAgo;
}

struct AccessTimeCase {
    friend void PrintTo(const AccessTimeCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    bool asNobody;  // else as root
    uid_t owner;    // of USER.DAT
    bool leftAlone;
};

class UserFileAccessTime : public testing::TestWithParam<AccessTimeCase> {};

// The owner's run and root's read USER.DAT without touching its access time;
// anyone else's, which the kernel would refuse that, reads it as ever.
TEST_P(UserFileAccessTime, IsLeftAloneWhereTheKernelAllowsIt) {
    const AccessTimeCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "a user file of another owner can be made only by root here";
    Unprivileged user;
    if (c.asNobody && !user.possible) GTEST_SKIP() << user.why;
    if (!accessTimesKept()) GTEST_SKIP() << "this file system keeps no access times";
    const Bulletins reference = Bulletins::ofARun(smallBoard());
    Board board;
    openToEveryone(board);
    ASSERT_EQ(::chown(board.file("USER.DAT").c_str(), c.owner, c.owner), 0);
    makeOld(board.file("USER.DAT"));
    ProgramResult result = c.asNobody ? user.run(board, {}) : board.run();
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]) << name;
    EXPECT_EQ(accessTimeOf(board.file("USER.DAT")) == kLongAgo, c.leftAlone);
}

INSTANTIATE_TEST_SUITE_P(Runs, UserFileAccessTime,
                         testing::Values(AccessTimeCase{"Root", false, 0, true},
                                         AccessTimeCase{"TheOwner", true, 65534, true},
                                         AccessTimeCase{"AnotherAccount", true, 0, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik::test
