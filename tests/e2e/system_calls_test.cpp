// SPDX-License-Identifier: MIT
// The I/O a run does, seen in its system calls: the reads of USER.DAT (and
// what they find when the BBS changes it meanwhile), how it is opened, the
// syncs that make the bulletins durable.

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

// Each pass reads the file in one block (seven records), and with it the
// names of the pass before: the Callers' names come with the Downloaders'
// read, theirs with the Uploaders'. The Uploaders' own names, last, are one
// read of the records they lie in, from the first candidate's record
// (ALICE's, the second) to the last one's name (FRANK's, the seventh, of whom
// only the 35 bytes an index record keeps); no record before the first
// candidate's is read a fourth time.
TEST(UserFileReads, AreOneBlockAPassWithThePassBeforesNamesAndOneReadOfTheLastNames) {
    SKIP_WITHOUT_STRACE("watch the reads");
    Board board;
    TempDir traces;
    ProgramResult result = runUnderStrace(
        board.dir.path, {"-y", "-o", traces.file("trace"), "-e", "trace=read,pread64,readv,preadv,preadv2"});
    SKIP_IF_STRACE_REFUSED(result);
    ASSERT_EQ(result.status, 0) << result.standardOutput;
    const std::string block = "pread64 7168 @0";
    // Uploaders CAROL, ALICE, FRANK: records 2 to 7.
    const std::string names = "pread64 " + std::to_string(5 * 1024 + 35) + " @1024";
    EXPECT_EQ(callsOn(readFile(traces.file("trace")), "USER.DAT"),
              (std::vector<std::string>{block, block, block, names}));
}

// A board of 300 users whose callers and uploaders are records 2 to 11, 65
// and 200 to 209, who never downloaded: each pass reads five blocks of 64
// records (the last of 44), the callers' names with the second pass's, and
// the uploaders' names take two reads more, one a block of 64 records (the
// first from record 2 to 65), each ending with the last name its block
// wants; the records between the blocks are not read again.
TEST(UserFileReads, TakeTheCallersNamesAlongAndReadTheLastOnesABlockOfRecordsAtATime) {
    SKIP_WITHOUT_STRACE("watch the reads");
    std::vector<tools::UserSpec> users(300, tools::UserSpec{"NEVER CALLED", 0});
    users[0] = {"THE SYSOP", 5};
    auto uploader = [](std::size_t i) {
        return tools::UserSpec{"UPLOADER " + std::to_string(i), static_cast<std::uint16_t>(i % 5 + 1), 0x50, 0, 0,
                               static_cast<std::int32_t>(i % 7 + 1)};
    };
    for (std::size_t first : {std::size_t{1}, std::size_t{199}})
        for (std::size_t i = first; i < first + 10; ++i) users[i] = uploader(i);
    users[64] = uploader(64);
    Board board(users);
    TempDir traces;
    ProgramResult result = runUnderStrace(board.dir.path, {"-y", "-o", traces.file("trace"), "-e", "trace=pread64"});
    SKIP_IF_STRACE_REFUSED(result);
    ASSERT_EQ(result.status, 0) << result.standardOutput;
    std::vector<std::string> calls = callsOn(readFile(traces.file("trace")), "USER.DAT");
    const std::vector<std::string> pass = {"pread64 65536 @0", "pread64 65536 @65536", "pread64 65536 @131072",
                                           "pread64 65536 @196608", "pread64 45056 @262144"};
    std::vector<std::string> expected;
    for (int passes = 0; passes < 3; ++passes) expected.insert(expected.end(), pass.begin(), pass.end());
    expected.push_back("pread64 " + std::to_string(63 * 1024 + 35) + " @1024");
    expected.push_back("pread64 " + std::to_string(9 * 1024 + 35) + " @" + std::to_string(199 * 1024));
    EXPECT_EQ(calls, expected);
}

// ---- The user file changed between a pass and its names ---------------------

// Which write of a run, as strace counts them, is the first whose line holds
// the text; 0 for none.
int nthWriteHolding(const std::string& trace, const std::string& text) {
    std::istringstream lines(trace);
    int nth = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("write(", 0) != 0) continue;
        ++nth;
        if (line.find(text) != std::string::npos) return nth;
    }
    return 0;
}

// While the Callers pass shows "(Writing Index)", after its reading and its
// sort, the BBS renames BOB in place and packs FRANK, the last record, away:
// the index is written with the names as the file holds them by then, FRANK
// left out, so the bulletins are those of the file as the BBS left it.
TEST(UserFileReads, TakeTheNamesAsTheFileHoldsThemWhenTheIndexIsWritten) {
    SKIP_WITHOUT_STRACE("hold the run");
    std::vector<tools::UserSpec> after = smallBoard();
    after[2].name = "ROBERT";  // BOB
    after.pop_back();          // FRANK
    const Bulletins reference = Bulletins::ofARun(after);
    const std::string marker = "Callers      (Writin";
    Board twin;
    TempDir traces;
    ProgramResult traced = runUnderStrace(twin.dir.path, {"-o", traces.file("trace"), "-e", "trace=write"});
    SKIP_IF_STRACE_REFUSED(traced);
    int nth = nthWriteHolding(readFile(traces.file("trace")), marker);
    ASSERT_GT(nth, 0);
    // A change that comes after the write has gone on proves nothing: tried
    // again with the write held longer.
    for (long heldFor : {1000000l, 4000000l, 16000000l}) {
        Board board;
        HeldRun held = runHeldAt(board, HeldCall{"write", nth, heldFor, marker}, [&] {
            // As the BBS writes a record and packs its file: in place.
            File users(::open(board.file("USER.DAT").c_str(), O_WRONLY));
            auto bob = tools::encodeUserRecord(after[2]);
            ASSERT_EQ(::pwrite(users.fd, bob.data(), bob.size(), 2 * 1024), static_cast<ssize_t>(bob.size()));
            ASSERT_EQ(::ftruncate(users.fd, 6 * 1024), 0);
        });
        SKIP_IF_STRACE_REFUSED(held.result);
        if (!held.inTime) continue;
        EXPECT_EQ(held.result.status, 0) << held.result.standardOutput;
        for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]) << name;
        // Four callers counted, three written.
        EXPECT_NE(held.result.standardError.find("Processing Callers          3 Users Processed."), std::string::npos)
            << held.result.standardError;
        return;
    }
    FAIL() << "the run never waited long enough at the write for the change";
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

// ---- Reads cut short or interrupted ------------------------------------------

// A board whose index files hold more than a thousand bytes, listed whole:
// every read path of a run (the passes, the names, the index files) then
// meets a cut or a signal at least once.
std::vector<tools::UserSpec> boardOfFifty() {
    std::vector<tools::UserSpec> users = smallBoard();
    for (int i = 0; i < 43; ++i)
        users.push_back({"USER NUMBER " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 30), 'X'),
                         static_cast<std::uint16_t>(i * 7 % 50 + 1), 0x50, 0, 0, i * 11 % 40 + 1, i * 13 % 60 + 1});
    return users;
}

const std::vector<std::string> kAllListed = {"-U", "50"};

ProgramResult runWithReadsOfAtMost(const Board& board, unsigned bytes, const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {"LD_PRELOAD=" BRENNIK_SHORT_READS,
                                          "BRENNIK_TEST_READ_LIMIT=" + std::to_string(bytes),
                                          // A sanitized run's runtime need not come first.
                                          "ASAN_OPTIONS=verify_asan_link_order=0"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return runProgram("/usr/bin/env", arguments, board.dir.path);
}

class ShortReads : public testing::TestWithParam<unsigned> {};

// At most 1,000 bytes a read cuts every record and block; 7 cuts a name too.
TEST_P(ShortReads, GiveTheBulletinsOfAnUndisturbedRun) {
    const Bulletins reference = Bulletins::ofARun(boardOfFifty(), kAllListed);
    Board board(boardOfFifty());
    // The shim bites: dd gets fewer bytes than it asked for.
    ProgramResult probe =
        runWithReadsOfAtMost(board, GetParam(), {"/bin/dd", "if=USER.DAT", "of=/dev/null", "bs=4096", "count=1"});
    ASSERT_NE(probe.standardError.find(std::to_string(GetParam()) + " bytes"), std::string::npos)
        << probe.standardError;
    ProgramResult result = runWithReadsOfAtMost(board, GetParam(), {BRENNIK_BINARY_FOR_TESTS, "-U", "50"});
    EXPECT_EQ(result.status, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]) << name;
    EXPECT_EQ(board.files(),
              (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS", "USER.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(Bytes, ShortReads, testing::Values(1000u, 7u));

// A signal in every second read of USER.DAT and of the index files, from
// the run's first read of USER.DAT on (the index files have no name to pick
// them by): each read is tried again, and the bulletins are those of an
// undisturbed run.
TEST(InterruptedReads, AreTriedAgainAndGiveTheBulletinsOfAnUndisturbedRun) {
    SKIP_WITHOUT_STRACE("interrupt a read");
    const Bulletins reference = Bulletins::ofARun(boardOfFifty(), kAllListed);
    Board board(boardOfFifty());
    TempDir traces;
    ProgramResult first = runUnderStrace(board.dir.path, {"-o", traces.file("first")}, kAllListed);
    SKIP_IF_STRACE_REFUSED(first);
    const auto calls = systemCallsOf(readFile(traces.file("first")));
    auto opened = std::find_if(calls.begin(), calls.end(), [](const SystemCall& c) {
        return c.name == "openat" && c.line.find("\"USER.DAT\"") != std::string::npos;
    });
    ASSERT_NE(opened, calls.end());
    const std::string fd = opened->line.substr(opened->line.rfind("= ") + 2);
    auto userFile = std::find_if(opened, calls.end(), [&](const SystemCall& c) {
        return c.line.rfind("pread64(" + fd + ",", 0) == 0;
    });
    ASSERT_NE(userFile, calls.end());
    ProgramResult result = runUnderStrace(
        board.dir.path,
        {"-y", "-o", traces.file("trace"), "-e", "trace=pread64", "-e",
         "inject=pread64:error=EINTR:when=" + std::to_string(userFile->nth) + "+2"},
        kAllListed);
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]) << name;
    // Each path met its signals: the passes' blocks, the names' reads (from
    // ALICE's record on) and the index files' blocks.
    std::string trace = readFile(traces.file("trace"));
    for (const char* interrupted : {"/USER.DAT>, \"THE SYSOP", "/USER.DAT>, \"ALICE", ">(deleted), \""}) {
        std::size_t at = trace.find(interrupted);
        ASSERT_NE(at, std::string::npos) << interrupted;
        EXPECT_NE(trace.find("EINTR", at), std::string::npos) << interrupted;
    }
}

}  // namespace
}  // namespace brennik::test
