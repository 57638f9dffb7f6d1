// SPDX-License-Identifier: MIT
// Faults a nightly event meets: a full disk, directories and files it may not
// touch, and a BBS writing USER.DAT while brennik reads it. Tests that need a
// privilege this machine does not give say so and are skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <cstdlib>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/board.hpp"
#include "e2e/host.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

const std::string kFooter = std::string("  Created by Brennik v3.0  ") + kCredit + "\r\n";

// The three renderings agree and have the size that N rows give.
void expectWellFormed(const std::string& asc, const std::string& ans, const std::string& bbs, unsigned rows) {
    EXPECT_EQ(asc.size(), (6 + rows) * 81 + kFooter.size());
    EXPECT_EQ(asc.substr(0, 2), "\xD5\xCD");
    EXPECT_EQ(stripAnsi(ans), asc);
    EXPECT_EQ(decodeAvatar(bbs), "\x0C" + asc);
}

TEST(Faults, AFullDiskKeepsTheOlderBulletinAndLeavesNoTemporaryFile) {
    Board board(smallBoard(), "PATH bullets/TOP\n");
    // A 400 KiB file system: room for the plain (240 KiB) and the AVATAR
    // (108 KiB) bulletin of 3,000 rows, not for the ANSI one (443 KiB).
    ProgramResult run = runOnTmpfs(
        board, {.mountPoint = "bullets",
                .size = "400k",
                .setUp = "printf 'old plain' > bullets/TOP.ASC; printf 'old ansi' > bullets/TOP.ANS; "
                         "printf 'old avatar' > bullets/TOP.BBS\n",
                .command = "\"$2\" -U 3000",
                .afterwards = "ls -a bullets > out/listing; cp bullets/TOP.ASC bullets/TOP.ANS bullets/TOP.BBS out/\n"});
    SKIP_WITHOUT_PRIVATE_MOUNTS(run);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "Write Error on bullets/TOP.ANS.\n");
    EXPECT_EQ(readFile(board.file("out/TOP.ANS")), "old ansi");
    std::string asc = readFile(board.file("out/TOP.ASC"));
    EXPECT_EQ(asc.size(), 3006u * 81 + kFooter.size());
    EXPECT_EQ(decodeAvatar(readFile(board.file("out/TOP.BBS"))), "\x0C" + asc);
    EXPECT_EQ(readFile(board.file("out/listing")), ".\n..\nTOP.ANS\nTOP.ASC\nTOP.BBS\n");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT", "bullets", "out"}));
}

TEST(Faults, AFullDiskUnderTheIndexFilesEndsTheRun) {
    // 500 users give a Callers index of about 19 KiB; the board's own file
    // system has room for the user file (500 KiB) and 12 KiB more.
    std::vector<tools::UserSpec> users(500, tools::UserSpec{"SOMEONE", 3});
    Board board(users, "");
    ProgramResult run = runOnTmpfs(board, {.mountPoint = "disk",
                                           .size = "512k",
                                           .setUp = "cp USER.DAT BRENNIK.CTL disk/\n",
                                           .command = "cd disk && \"$2\"",
                                           .afterwards = "ls disk > out/listing\n"});
    SKIP_WITHOUT_PRIVATE_MOUNTS(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "Write Error on CALLS.QDX.\n");
    // Index files stay after a failure; no bulletin was begun.
    EXPECT_EQ(readFile(board.file("out/listing")), "BRENNIK.CTL\nCALLS.QDX\nUSER.DAT\n");
}

TEST(Faults, AFailingCloseOfABulletinIsAWriteErrorAndKeepsTheOldOne) {
    SKIP_WITHOUT_STRACE("make a close fail");
    Board board;
    // Both traced runs start from the same files, so their calls line up.
    ASSERT_EQ(board.run().status, 0);
    writeFile(board.file("BULLET01.ASC"), "old");
    TempDir traces;
    auto traced = [&](std::vector<std::string> extra) {
        std::vector<std::string> options = {"-f", "-y", "-o", traces.file("trace"), "-e", "trace=close"};
        options.insert(options.end(), extra.begin(), extra.end());
        return runUnderStrace(board.dir.path, options);
    };
    ProgramResult plain = traced({});
    SKIP_IF_STRACE_REFUSED(plain);
    ASSERT_EQ(plain.status, 0);
    // The plain bulletin's close is the first close of a file still unnamed.
    std::istringstream trace(readFile(traces.file("trace")));
    int closes = 0, bulletinClose = 0;
    for (std::string line; std::getline(trace, line) && bulletinClose == 0;) {
        if (line.find("close(") == std::string::npos) continue;
        ++closes;
        if (line.find("(deleted)") != std::string::npos) bulletinClose = closes;
    }
    ASSERT_GT(bulletinClose, 0) << readFile(traces.file("trace"));
    writeFile(board.file("BULLET01.ASC"), "old");

    ProgramResult result = traced({"-e", "inject=close:error=EIO:when=" + std::to_string(bulletinClose)});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Write Error on BULLET01.ASC.\n");
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), "old");
    EXPECT_EQ(board.files(),
              (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS", "USER.DAT"}));
}

TEST(Faults, ADestinationThatMayNotBeWrittenIsReportedAndLeftAlone) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    Board board(smallBoard(), "PATH bullets/TOP\n");
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0777), 0);
    writeFile(board.file("bullets/TOP.ASC"), "old");
    openToEveryone(board);
    ASSERT_EQ(::chmod(board.file("bullets/TOP.ASC").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(board.file("bullets").c_str(), 0555), 0);
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput,
              "Open error on bullets/TOP.ASC.\nOpen error on bullets/TOP.ANS.\nOpen error on bullets/TOP.BBS.\n");
    EXPECT_EQ(listDirectory(board.file("bullets")), std::vector<std::string>{"TOP.ASC"});
    EXPECT_EQ(readFile(board.file("bullets/TOP.ASC")), "old");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT", "bullets"}));
}

TEST(Faults, AnUnreadableUserFileIsAnOpenFailure) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    Board board;
    openToEveryone(board);
    ASSERT_EQ(::chmod(board.file("USER.DAT").c_str(), 0000), 0);
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on USER.DAT.\n");
    EXPECT_EQ(result.standardError, "brennik: USER.DAT: Permission denied\r\n");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

TEST(Faults, AReadOnlyUserFileIsReadAsItIs) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    Board board;
    openToEveryone(board);
    ASSERT_EQ(::chmod(board.file("USER.DAT").c_str(), 0444), 0);
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    expectWellFormed(readFile(board.file("BULLET01.ASC")), readFile(board.file("BULLET01.ANS")),
                     readFile(board.file("BULLET01.BBS")), 20);
}

TEST(Faults, AUserFileTheBbsHoldsOpenAndLockedIsReadAllTheSame) {
    Board board;
    int bbs = ::open(board.file("USER.DAT").c_str(), O_RDWR);
    ASSERT_GE(bbs, 0);
    ASSERT_EQ(::flock(bbs, LOCK_EX), 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(bbs, F_SETLK, &whole), 0);
    ProgramResult result = board.run();
    ::close(bbs);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    expectWellFormed(readFile(board.file("BULLET01.ASC")), readFile(board.file("BULLET01.ANS")),
                     readFile(board.file("BULLET01.BBS")), 20);
}

tools::UserSpec randomUser(std::mt19937& random, unsigned number) {
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
    tools::UserSpec user;
    user.name = "USER " + std::to_string(number);
    user.timesCalled = chance(0.7) ? static_cast<std::uint16_t>(random() % 5000 + 1) : 0;
    user.privilege = chance(0.9) ? 0x50 : 0x20;
    user.kDownloaded = chance(0.4) ? static_cast<std::int32_t>(random() % 90000) : 0;
    user.kUploaded = chance(0.2) ? static_cast<std::int32_t>(random() % 90000) : 0;
    return user;
}

// "%5u Users Processed." of each pass, from the console.
std::vector<unsigned> processedCounts(const std::string& console) {
    std::vector<unsigned> counts;
    for (std::size_t at = console.find(" Users Processed."); at != std::string::npos;
         at = console.find(" Users Processed.", at + 1))
        counts.push_back(static_cast<unsigned>(std::stoul(console.substr(at - 5, 5))));
    return counts;
}

TEST(Faults, ABbsRewritingAndGrowingTheUserFileMeanwhileNeverBreaksARun) {
    constexpr unsigned kBase = 10900, kLimit = 10922, kRows = 50, kRuns = 25;
    std::mt19937 random(1);
    std::vector<tools::UserSpec> users;
    for (unsigned i = 0; i < kBase; ++i) users.push_back(randomUser(random, i + 1));
    Board board(users, "");

    std::atomic<bool> stop{false};
    // Stops and joins the BBS thread however the test ends, a failed assertion included.
    struct Joined {
        std::atomic<bool>& stop;
        std::thread thread;
        ~Joined() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    };
    Joined bbs{stop, std::thread([&] {
        std::mt19937 own(2);
        int fd = ::open(board.file("USER.DAT").c_str(), O_RDWR);
        unsigned records = kBase, step = 0;
        while (!stop) {
            auto record = tools::encodeUserRecord(randomUser(own, static_cast<unsigned>(own() % 100000)));
            if (++step % 50 == 0 && records < kLimit) {
                // A new user: the file grows by one record, written in two parts.
                (void)::pwrite(fd, record.data(), 300, off_t(records) * 1024);
                (void)::pwrite(fd, record.data() + 300, 724, off_t(records) * 1024 + 300);
                ++records;
            } else if (step % 997 == 0) {
                // The BBS packs its user file.
                records = kBase;
                (void)::ftruncate(fd, off_t(records) * 1024);
            } else {
                (void)::pwrite(fd, record.data(), record.size(), off_t(own() % records) * 1024);
            }
        }
        ::close(fd);
    })};

    for (unsigned run = 0; run < kRuns && !testing::Test::HasFailure(); ++run) {
        ProgramResult result = board.run({"-U", std::to_string(kRows)});
        ASSERT_EQ(result.status, 0) << "run " << run << ": " << result.standardOutput;
        EXPECT_EQ(result.standardOutput, "");
        std::vector<unsigned> processed = processedCounts(result.standardError);
        ASSERT_EQ(processed.size(), 3u);
        std::string asc = readFile(board.file("BULLET01.ASC"));
        expectWellFormed(asc, readFile(board.file("BULLET01.ANS")), readFile(board.file("BULLET01.BBS")), kRows);
        for (std::size_t column = 0; column < 3; ++column) {
            EXPECT_LE(processed[column], kLimit);
            EXPECT_EQ(listedInColumn(asc, column, kRows), std::min<std::size_t>(processed[column], kRows));
        }
    }
    stop = true;
    bbs.thread.join();
    EXPECT_EQ(board.files(),
              (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS", "USER.DAT"}));
}

}  // namespace
}  // namespace brennik::test

namespace brennik::test {
namespace {

const std::vector<std::string> kWithBulletins = {"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                                 "USER.DAT"};

std::string referencePlain() {
    Board reference;
    EXPECT_EQ(reference.run().status, 0);
    return readFile(reference.file("BULLET01.ASC"));
}

// ---- Failing system calls of the replacement ---------------------------------

// strace's ":when=" for the first write of a run, on a board of the users
// given, into the first file it made without a name and with the flag
// given, from a trace of one: the plain bulletin's new file is the first of
// all (O_TMPFILE), the Callers index the first made for reading and writing
// (O_RDWR). Empty where strace cannot trace.
std::string whenTheFirstUnnamedFileIsWritten(const std::vector<tools::UserSpec>& users, std::string_view flag) {
    TempDir traces;
    Board traced(users, "");
    if (straceRefused(runUnderStrace(traced.dir.path, {"-o", traces.file("trace")}))) return "";
    return ":when=" +
           std::to_string(firstUnnamedFile(systemCallsOf(readFile(traces.file("trace"))), flag).nthWrite);
}

// The same of the plain bulletin of a run on the ordinary board.
std::string whenThePlainBulletinIsWritten() { return whenTheFirstUnnamedFileIsWritten(smallBoard(), "O_TMPFILE"); }

// Gives a file or a directory the ACL of setfacl's arguments; says why not
// where the host cannot, empty where it did.
std::string whyNoAcl(const std::vector<std::string>& setfacl) {
    if (::access("/usr/bin/setfacl", X_OK) != 0) return "no setfacl here (Debian's acl)";
    ProgramResult set = runProgram("/usr/bin/setfacl", setfacl, "/");
    return set.status == 0 ? "" : "this file system takes no ACL: " + set.standardError;
}

// Stands for the ":when=" of the plain bulletin's first write.
constexpr std::string_view kAtThePlainBulletinsWrite = "@plain";

// An injection with the plain bulletin's first write put in for "@plain".
std::string atItsCall(std::string injection) {
    if (injection.ends_with(kAtThePlainBulletinsWrite))
        injection.replace(injection.size() - kAtThePlainBulletinsWrite.size(), std::string::npos,
                          whenThePlainBulletinIsWritten());
    return injection;
}

struct InjectedCase : NamedCase {
    std::string inject;  // strace's injection
    const char* cause;   // what the console says of it
    // What makes the step needed: the old bulletin's group, a default ACL
    // of the directory that the old bulletin does not have, or an access ACL
    // of the old bulletin's own.
    enum { Nothing, OtherGroup, DefaultAcl, AccessAcl } needs = Nothing;
};

class InjectedFaults : public testing::TestWithParam<InjectedCase> {};

// Each step that gives the new plain bulletin what the old one had, or puts
// it in place, fails once: a Write Error with its cause, the old bulletin
// kept, nothing temporary left, the other two bulletins made.
TEST_P(InjectedFaults, BeforeTheRenameAreAWriteErrorAndKeepTheOldBulletin) {
    const InjectedCase& c = GetParam();
    SKIP_WITHOUT_STRACE("make a call fail");
    if (c.needs == InjectedCase::OtherGroup && ::geteuid() != 0) GTEST_SKIP() << "only root sets any group here";
    Board board;
    ASSERT_EQ(board.run().status, 0);
    writeFile(board.file("BULLET01.ASC"), "old");
    if (c.needs == InjectedCase::OtherGroup) {
        ASSERT_EQ(::chown(board.file("BULLET01.ASC").c_str(), 0, 65534), 0);
    }
    if (c.needs == InjectedCase::DefaultAcl) {
        if (std::string why = whyNoAcl({"-d", "-m", "u:65534:r", board.dir.path}); !why.empty()) GTEST_SKIP() << why;
    }
    if (c.needs == InjectedCase::AccessAcl) {
        if (std::string why = whyNoAcl({"-m", "u:65534:r", board.file("BULLET01.ASC")}); !why.empty())
            GTEST_SKIP() << why;
    }
    std::string ans = readFile(board.file("BULLET01.ANS"));
    ProgramResult result = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", atItsCall(c.inject)});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Write Error on BULLET01.ASC.\n");
    EXPECT_NE(result.standardError.find("Building Bulletin Files...\r\nbrennik: BULLET01.ASC: " + std::string(c.cause) +
                                        "\r\nDone.\r\n"),
              std::string::npos)
        << result.standardError;
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), "old");
    EXPECT_EQ(readFile(board.file("BULLET01.ANS")), ans);
    EXPECT_EQ(board.files(), kWithBulletins);
}

INSTANTIATE_TEST_SUITE_P(
    Replacement, InjectedFaults,
    testing::Values(InjectedCase{"RenameFails", "inject=renameat:error=EIO:when=1", "Input/output error"},
                    InjectedCase{"GroupCannotBeSet", "inject=fchown:error=EPERM:when=1", "Operation not permitted",
                                 InjectedCase::OtherGroup},
                    // Made private, the new file takes the old one's mode.
                    InjectedCase{"ModeCannotBeSet", "inject=fchmod:error=EIO:when=1", "Input/output error"},
                    InjectedCase{"AclCannotBeRemoved", "inject=fremovexattr:error=EIO:when=1", "Input/output error",
                                 InjectedCase::DefaultAcl},
                    // An access ACL of the old bulletin's that the new one cannot be given.
                    InjectedCase{"AclCannotBeSet", "inject=fsetxattr:error=EIO:when=1", "Input/output error",
                                 InjectedCase::AccessAcl},
                    InjectedCase{"DataCannotBeSynced", "inject=fdatasync:error=EIO:when=1", "Input/output error"},
                    // The new file's own ACL, to be compared with the old one's, cannot be read.
                    InjectedCase{"NewFilesAclUnreadable", "inject=fgetxattr:error=EIO:when=1", "Input/output error"},
                    InjectedCase{"NewFilesAclGrownMeanwhile", "inject=fgetxattr:error=ERANGE:when=2",
                                 "Numerical result out of range", InjectedCase::DefaultAcl},
                    InjectedCase{"DiskFull", "inject=write:error=ENOSPC@plain", "No space left on device"},
                    InjectedCase{"FileTooLarge", "inject=write:error=EFBIG@plain", "File too large"},
                    // All the hundred names tried for the first bulletin are taken
                    // (the three links before them name the index files).
                    InjectedCase{"NoTemporaryNameIsFree", "inject=linkat:error=EEXIST:when=4..103", "File exists"}),
    caseName);

// ---- Calls that a run takes in its stride ------------------------------------

struct ToleratedCase : NamedCase {
    std::vector<std::string> injections;  // strace's -e options
};

class ToleratedFaults : public testing::TestWithParam<ToleratedCase> {};

// What a file system or a full stream may answer without anything being
// wrong: every bulletin replaced as ever, its mode kept, nothing left over.
TEST_P(ToleratedFaults, LeaveEveryBulletinAsARunWithoutThem) {
    SKIP_WITHOUT_STRACE("make a call fail");
    Board reference;
    ASSERT_EQ(reference.run().status, 0);
    Board board;
    writeFile(board.file("BULLET01.ASC"), "old");
    ASSERT_EQ(::chmod(board.file("BULLET01.ASC").c_str(), 0640), 0);
    std::vector<std::string> options{"-o", "/dev/null"};
    for (const std::string& injection : GetParam().injections) options.insert(options.end(), {"-e", atItsCall(injection)});
    ProgramResult result = runUnderStrace(board.dir.path, options);
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    for (const char* name : {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS"})
        EXPECT_EQ(readFile(board.file(name)), readFile(reference.file(name))) << name;
    struct stat info {};
    ASSERT_EQ(::stat(board.file("BULLET01.ASC").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(board.files(), kWithBulletins);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ToleratedFaults,
    testing::Values(
        // As some network and FUSE file systems answer.
        ToleratedCase{"DataSyncNotOffered", {"inject=fdatasync:error=EINVAL"}},
        ToleratedCase{"NoAclsOnTheFileSystem", {"inject=getxattr:error=EOPNOTSUPP", "inject=fremovexattr:error=EOPNOTSUPP"}},
        ToleratedCase{"NoAclOfTheNewFile", {"inject=fgetxattr:error=EOPNOTSUPP"}},
        // A stream full for a moment, and a signal in the wait for it.
        ToleratedCase{"StreamFullForAMoment", {"inject=write:error=EAGAIN@plain", "inject=poll:error=EINTR:when=1"}}),
    caseName);

// A write that takes no byte, or a stream that stays full past the idle
// time or cannot be waited for, ends the bulletin as a Write Error; the old
// one stays.
TEST(Faults, AWriteThatTakesNothingOrWaitsPastTheIdleTimeIsAWriteError) {
    SKIP_WITHOUT_STRACE("make a call fail");
    Board reference;
    ASSERT_EQ(reference.run().status, 0);
    std::string when = whenThePlainBulletinIsWritten();
    if (when.empty()) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_NE(when, ":when=0");
    for (const std::vector<std::string>& injections :
         {std::vector<std::string>{"inject=write:retval=0" + when},
          std::vector<std::string>{"inject=write:error=EAGAIN" + when, "inject=poll:retval=0:when=1"},
          std::vector<std::string>{"inject=write:error=EAGAIN" + when, "inject=poll:error=ENOMEM:when=1"}}) {
        Board board;
        writeFile(board.file("BULLET01.ASC"), "old");
        std::vector<std::string> options{"-o", "/dev/null"};
        for (const std::string& injection : injections) options.insert(options.end(), {"-e", injection});
        ProgramResult result = runUnderStrace(board.dir.path, options);
        EXPECT_EQ(result.status, 1) << injections.front();
        EXPECT_EQ(result.standardOutput, "Write Error on BULLET01.ASC.\n") << injections.front();
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), "old");
        EXPECT_EQ(readFile(board.file("BULLET01.ANS")), readFile(reference.file("BULLET01.ANS")));
        EXPECT_EQ(board.files(), kWithBulletins);
    }
}

// The directory of a bulletin is opened for listing (what a killed run left)
// and syncing as its new file is: where that open fails, neither is done, and
// the bulletin is published all the same.
TEST(Faults, AFailingOpenOfTheDirectoryForItsListingAndSyncTakesNothingBack) {
    SKIP_WITHOUT_STRACE("make a call fail");
    Board board;
    TempDir traces;
    ProgramResult traced = runUnderStrace(board.dir.path, {"-o", traces.file("trace")});
    SKIP_IF_STRACE_REFUSED(traced);
    // The last open of a directory before the plain bulletin's new file.
    const auto calls = systemCallsOf(readFile(traces.file("trace")));
    auto made = std::find_if(calls.begin(), calls.end(), [](const SystemCall& c) {
        return c.name == "openat" && c.line.find("O_TMPFILE") != std::string::npos;
    });
    ASSERT_NE(made, calls.end());
    auto open = std::find_if(std::make_reverse_iterator(made), calls.rend(), [](const SystemCall& c) {
        return c.name == "openat" && c.line.find("O_DIRECTORY") != std::string::npos;
    });
    ASSERT_NE(open, calls.rend());
    ASSERT_NE(open->line.find("O_RDONLY"), std::string::npos) << open->line;
    for (const char* name : {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS"}) ::unlink(board.file(name).c_str());
    ProgramResult result = runUnderStrace(
        board.dir.path, {"-o", "/dev/null", "-e", "inject=openat:error=EMFILE:when=" + std::to_string(open->nth)});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), referencePlain());
}

// ---- Faults that end the run -------------------------------------------------

// A line so many times over.
std::string timesOver(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Stands for the ":when=" of the Callers index's first write, on the row's board.
constexpr std::string_view kAtTheIndexsWrite = "@index";

struct EndingCase : NamedCase {
    std::vector<std::string> strace;  // strace's options: the calls watched and the fault
    const char* message;
    std::vector<std::string> left;  // the board's files afterwards
    std::string control = "";
    unsigned users = 0;  // a board of so many users alike; 0: the ordinary board
    // An old plain bulletin with an ACL of its own, which must stay as it is.
    bool aclOfItsOwn = false;
};

class RunEndingFaults : public testing::TestWithParam<EndingCase> {};

TEST_P(RunEndingFaults, EndTheRunWithTheirMessage) {
    const EndingCase& c = GetParam();
    SKIP_WITHOUT_STRACE("make a call fail");
    const std::vector<tools::UserSpec> users =
        c.users == 0 ? smallBoard() : std::vector<tools::UserSpec>(c.users, tools::UserSpec{"SOMEONE", 3});
    Board board(users, c.control);
    if (c.aclOfItsOwn) {
        writeFile(board.file("BULLET01.ASC"), "old");
        if (std::string why = whyNoAcl({"-m", "u:65534:r", board.file("BULLET01.ASC")}); !why.empty())
            GTEST_SKIP() << why;
    }
    std::vector<std::string> options = {"-o", "/dev/null"};
    for (std::string option : c.strace) {
        if (option.ends_with(kAtTheIndexsWrite)) {
            std::string when = whenTheFirstUnnamedFileIsWritten(users, "O_RDWR");
            ASSERT_NE(when, ":when=0");
            option.replace(option.size() - kAtTheIndexsWrite.size(), std::string::npos, when);
        }
        options.push_back(option);
    }
    ProgramResult result = runUnderStrace(board.dir.path, options);
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, c.message);
    if (c.aclOfItsOwn) {
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), "old");
    }
    EXPECT_EQ(board.files(), c.left);
}

// Index files stay after a failure, as after any other.
const std::vector<std::string> kWithIndex = {"BRENNIK.CTL", "CALLS.QDX", "USER.DAT"};

INSTANTIATE_TEST_SUITE_P(
    Faults, RunEndingFaults,
    testing::Values(
        // The disk gives EIO on the first, or on the second, read of USER.DAT:
        // the sequential read of the first pass, before any index file has its
        // name, or the positioned read of a name.
        EndingCase{"UserFileFirstRead",
                   {"-P", "USER.DAT", "-e", "trace=pread64", "-e", "inject=pread64:error=EIO:when=1"},
                   "Read Error on USER.DAT.\n",
                   {"BRENNIK.CTL", "USER.DAT"}},
        EndingCase{"UserFileReadOfAName",
                   {"-P", "USER.DAT", "-e", "trace=pread64", "-e", "inject=pread64:error=EIO:when=2"},
                   "Read Error on USER.DAT.\n",
                   kWithIndex},
        // An access ACL that cannot be read could not be kept: the old bulletin
        // stays as it is rather than be replaced by one open to more. Refused at
        // once, or grown between the call for its size and the one for it.
        EndingCase{"AclRefused", {"-e", "inject=getxattr:error=EACCES:when=1"}, "Open error on BULLET01.ASC.\n",
                   kWithBulletins, "", 0, true},
        EndingCase{"AclGrownMeanwhile", {"-e", "inject=getxattr:error=ERANGE:when=2"}, "Open error on BULLET01.ASC.\n",
                   kWithBulletins, "", 0, true},
        // The first read of the control file fails; or the second, in the
        // middle of a line, of a file longer than one read takes.
        EndingCase{"ControlFileFirstRead",
                   {"-P", "BRENNIK.CTL", "-e", "inject=read:error=EIO"},
                   "Error Opening Control File - BRENNIK.CTL.\n",
                   {"BRENNIK.CTL", "USER.DAT"},
                   "TITLE Read\n"},
        EndingCase{"ControlFileReadInTheMiddleOfALine",
                   {"-P", "BRENNIK.CTL", "-e", "inject=read:error=EIO:when=2"},
                   "Error Opening Control File - BRENNIK.CTL.\n",
                   {"BRENNIK.CTL", "USER.DAT"},
                   timesOver("TITLE Read\n", 400)},
        // An index longer than the writer's buffer, whose first write fails:
        // the run ends there, the index file stays, no bulletin is begun.
        EndingCase{"IndexWritePartWay",
                   {"-e", "inject=write:error=EIO@index"},
                   "Write Error on CALLS.QDX.\n",
                   kWithIndex,
                   "",
                   2000}),
    caseName);

// The name of an index file is freed before a new one is made; where that
// cannot be done, a file standing there (a hard link to another file) is
// never opened, let alone written.
TEST(Faults, AnIndexNameThatCannotBeFreedIsAnOpenFailure) {
    SKIP_WITHOUT_STRACE("keep a name from going");
    for (bool hardLink : {true, false}) {
        Board board;
        writeFile(board.file("victim"), "precious");
        if (hardLink) {
            ASSERT_EQ(::link(board.file("victim").c_str(), board.file("CALLS.QDX").c_str()), 0);
        } else {
            ASSERT_EQ(::symlink("victim", board.file("CALLS.QDX").c_str()), 0);
        }
        ProgramResult result = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", "inject=unlinkat:retval=0"});
        SKIP_IF_STRACE_REFUSED(result);
        EXPECT_EQ(result.status, 1) << hardLink;
        EXPECT_EQ(result.standardOutput, "Open failure on CALLS.QDX.\n") << hardLink;
        EXPECT_EQ(readFile(board.file("victim")), "precious") << hardLink;
    }
}

// ---- The host's signals and streams ------------------------------------------

TEST(Signals, AHangupIgnoredWhenTheRunStartsStaysIgnored) {
    SKIP_WITHOUT_STRACE("send a signal at a system call");
    Board board;
    // As nohup leaves it; the hangup comes as the first bulletin is named.
    ProgramResult result = runProgram(
        "/bin/sh",
        {"-c", "trap '' HUP; exec /usr/bin/strace -o /dev/null -e inject=linkat:signal=SIGHUP:when=1 "
         "-E ASAN_OPTIONS=detect_leaks=0 \"$0\"",
         BRENNIK_BINARY_FOR_TESTS},
        board.dir.path);
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), referencePlain());
    EXPECT_EQ(board.files(), kWithBulletins);
}

TEST(Host, AClosedStandardStreamGetsNoFileOfTheRunButDevNull) {
    SKIP_WITHOUT_STRACE("watch the opens");
    for (const char* closed : {"0<&-", "1>&-", "2>&-"}) {
        Board board;
        TempDir traces;
        std::string script = std::string("exec /usr/bin/strace -o ") + traces.file("trace") +
                             " -e trace=fcntl,openat,open -E ASAN_OPTIONS=detect_leaks=0 \"$0\" " + closed;
        ProgramResult result = runProgram("/bin/sh", {"-c", script, BRENNIK_BINARY_FOR_TESTS}, board.dir.path);
        SKIP_IF_STRACE_REFUSED(result);
        EXPECT_EQ(result.status, 0) << closed;
        // Every open the run makes that takes a standard stream's number is
        // the one of /dev/null that fills it.
        int fills = 0;
        for (const SystemCall& call : systemCallsOf(readFile(traces.file("trace")))) {
            if (call.name != "openat" && call.name != "open") continue;
            const std::string& line = call.line;
            std::size_t equals = line.rfind(" = ");
            if (equals == std::string::npos) continue;
            int fd = std::atoi(line.c_str() + equals + 3);
            if (line.compare(equals + 3, 1, "-") == 0 || fd > 2) continue;
            EXPECT_NE(line.find("\"/dev/null\""), std::string::npos) << closed << ": " << line;
            ++fills;
        }
        EXPECT_EQ(fills, 1) << closed;
    }
}

// ---- No memory ---------------------------------------------------------------

TEST(Memory, ARunWithoutMemoryEndsWithTheMessageForIt) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
    Board board;
    // From a limit that lets the run start to one that does not: somewhere
    // in between, the run's first buffers find no memory. Every run ends
    // with a message of its own, never an abort.
    bool saidSo = false;
    for (int kib = 16384; kib >= 2048 && !saidSo; kib -= 256) {
        ProgramResult result = runWithinAddressSpace(kib, BRENNIK_BINARY_FOR_TESTS, {}, board.dir.path);
        if (result.status == 0) continue;
        if (result.standardOutput.empty()) break;  // the loader itself found no room
        EXPECT_EQ(result.status, 1) << kib;
        EXPECT_TRUE(result.standardOutput == "Not enough memory for buffers available.\n" ||
                    result.standardOutput == "Can't allocate enough memory.\n")
            << kib << ": " << result.standardOutput;
        saidSo = saidSo || result.standardOutput == "Not enough memory for buffers available.\n";
    }
    EXPECT_TRUE(saidSo);
}

}  // namespace
}  // namespace brennik::test

namespace brennik::test {
namespace {

// ---- A fault at every system call --------------------------------------------

// A message the program may give: one of its own forms, never the one for a
// fault it did not foresee.
bool isOwnMessage(const std::string& line) {
    for (const char* lead : {"Open failure on ", "Open error on ", "Read Error on ", "Write Error on ",
                             "Error Opening Control File - "})
        if (line.rfind(lead, 0) == 0 && line.back() == '.') return true;
    return line == "Can't allocate enough memory." || line == "Not enough memory for buffers available." ||
           line == "Error: Cannot confine this run.";
}

struct Sweep {
    int failed = 0;
    std::vector<std::string> faults;
};

// Runs the board once per system call with that call failing (error) as the
// run enters it, and notes every outcome the program must never give.
Sweep failAtEveryCall(const std::string& error, const std::vector<SystemCall>& calls, const Bulletins& reference) {
    const std::vector<std::string> allowed = {"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                              "CALLS.QDX",   "DNLDS.QDX",    "UPLDS.QDX",    "USER.DAT"};
    Board board;
    Sweep sweep;
    for (const auto& [call, nth, line] : calls) {
        for (const std::string& name : kRenderings) writeFile(board.file(name), "old");
        std::string moment = error + " at " + call + " #" + std::to_string(nth) + ": ";
        ProgramResult run = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e",
                                                            "inject=" + call + ":error=" + error + ":when=" +
                                                                std::to_string(nth)});
        if (run.status != 0 && run.status != 1)
            sweep.faults.push_back(moment + "status " + std::to_string(run.status) + " " + run.standardError);
        sweep.failed += run.status != 0;
        std::istringstream messages(run.standardOutput);
        for (std::string message; std::getline(messages, message);)
            if (!isOwnMessage(message)) sweep.faults.push_back(moment + "said \"" + message + "\"");
        for (const std::string& name : board.files())
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                sweep.faults.push_back(moment + name + " was left");
        for (const std::string& name : kRenderings) {
            std::string content = fileExists(board.file(name)) ? readFile(board.file(name)) : "(gone)";
            bool whole = content == reference[name];
            // A run that says it succeeded has published all three.
            if (run.status == 0 && !whole) sweep.faults.push_back(moment + "status 0 with " + name + " not made");
            if (!whole && content != "old") sweep.faults.push_back(moment + "half " + name);
        }
        for (const char* index : {"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"}) ::unlink(board.file(index).c_str());
    }
    return sweep;
}

TEST(Faults, AFailingSystemCallAnywhereEndsInOneOfTheRunsOwnOutcomes) {
    SKIP_WITHOUT_STRACE("make a call fail");
    const Bulletins reference = Bulletins::ofARun(smallBoard());
    Board board;
    TempDir traces;
    ProgramResult traced = runUnderStrace(board.dir.path, {"-o", traces.file("trace")});
    SKIP_IF_STRACE_REFUSED(traced);
    ASSERT_EQ(traced.status, 0);
    std::vector<SystemCall> calls;
    // The process's own end is no call to fail, and the kernel's brk never
    // fails with an error (it gives the old break back): as an injected error
    // it would only corrupt the C library's heap.
    for (const SystemCall& call : systemCallsOf(readFile(traces.file("trace"))))
        if (call.name != "exit_group" && call.name != "brk") calls.push_back(call);
    ASSERT_GT(calls.size(), 50u);
    std::map<std::string, std::future<Sweep>> sweeps;
    // A disk's error, an interruption that a call may be retried after, and
    // a refusal of the kind a full disk or a policy gives.
    for (const char* error : {"EIO", "EINTR", "EACCES", "ENOSPC"})
        sweeps[error] = std::async(std::launch::async, failAtEveryCall, error, std::cref(calls), std::cref(reference));
    for (auto& [error, sweep] : sweeps) {
        Sweep done = sweep.get();
        for (const std::string& fault : done.faults) ADD_FAILURE() << fault;
        // The faults must have bitten for this to mean anything.
        EXPECT_GT(done.failed, 10) << error;
    }
}

}  // namespace
}  // namespace brennik::test

namespace brennik::test {
namespace {

// A file system that refuses the lock (ENOLCK), at the first try or while the
// run waits: the run goes on without it, as it must where locks are not had.
TEST(Faults, ALockTheFileSystemRefusesIsDoneWithout) {
    SKIP_WITHOUT_STRACE("make a lock fail");
    for (const char* when : {"1", "2"}) {
        Board board;
        // Held, so that the second try is the one that waits.
        File holder(::open(board.dir.path.c_str(), O_RDONLY | O_DIRECTORY));
        if (std::string(when) == "2") {
            ASSERT_EQ(::flock(holder.fd, LOCK_SH), 0);
        }
        ProgramResult result = runUnderStrace(
            board.dir.path, {"-o", "/dev/null", "-e", std::string("inject=flock:error=ENOLCK:when=") + when});
        SKIP_IF_STRACE_REFUSED(result);
        EXPECT_EQ(result.status, 0) << when;
        EXPECT_EQ(result.standardOutput, "") << when;
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), referencePlain()) << when;
        bool waited = result.standardError.find("Waiting for another run") != std::string::npos;
        EXPECT_EQ(waited, std::string(when) == "2");
    }
}

// An ordinary account replacing a bulletin that root owns: the new bulletin
// is the account's and keeps the mode, and the group where the account may
// give it that group (one of its own), else the account's own group.
struct GroupCase : NamedCase {
    gid_t oldGroup;
    mode_t mode;
    gid_t newGroup;
    bool setgidDirectory;  // new files there take the directory's group, 100
    int moreGroups = 0;    // groups the account is in besides 100, before it
    bool noOtherGroups = false;  // the account is in no group but its own, 65534
};

class OrdinaryAccount : public testing::TestWithParam<GroupCase> {};

TEST_P(OrdinaryAccount, KeepsTheBulletinsGroupWhereItMay) {
    const GroupCase& c = GetParam();
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner can be made only by root here";
    Board board;
    writeFile(board.file("BULLET01.ASC"), "old");
    openToEveryone(board);
    ASSERT_EQ(::chown(board.file("BULLET01.ASC").c_str(), 0, c.oldGroup), 0);
    ASSERT_EQ(::chmod(board.file("BULLET01.ASC").c_str(), c.mode), 0);
    if (c.setgidDirectory) {
        ASSERT_EQ(::chown(board.dir.path.c_str(), 0, 100), 0);
        ASSERT_EQ(::chmod(board.dir.path.c_str(), 02777), 0);
    }
    // The account's own group is 65534; group 100 is one of its others.
    std::string groups = "--groups=";
    for (int i = 0; i < c.moreGroups; ++i) groups += std::to_string(1000 + i) + ",";
    groups += "100";
    if (c.noOtherGroups) groups = "--clear-groups";
    ProgramResult result =
        runProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", groups, BRENNIK_BINARY_FOR_TESTS},
                   board.dir.path);
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    struct stat after {};
    ASSERT_EQ(::stat(board.file("BULLET01.ASC").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, c.newGroup);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), referencePlain());
}

INSTANTIATE_TEST_SUITE_P(Faults, OrdinaryAccount,
                         testing::Values(GroupCase{"OneOfItsGroups", 100, 0664, 100, false},
                                         // More groups than a fixed list of 256 would hold.
                                         GroupCase{"OneOfItsThreeHundredGroups", 100, 0664, 100, false, 299},
                                         GroupCase{"ItsOwnGroup", 65534, 0664, 65534, false},
                                         GroupCase{"ItsOwnGroupInASetgidDirectory", 65534, 0664, 65534, true},
                                         GroupCase{"AGroupNotItsOwn", 101, 0666, 65534, false},
                                         GroupCase{"AGroupOfAnAccountInNoOtherGroup", 100, 0666, 65534, false, 0, true}),
                         caseName);

}  // namespace
}  // namespace brennik::test
