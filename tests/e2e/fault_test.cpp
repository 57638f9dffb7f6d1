// Faults a nightly event meets: a full disk, directories and files it may not
// touch, and a BBS writing USER.DAT while brennik reads it. Tests that need a
// privilege this machine does not give say so and are skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(board.file("out").c_str(), 0777), 0);
    // A 400 KiB file system: room for the plain (240 KiB) and the AVATAR
    // (108 KiB) bulletin of 3,000 rows, not for the ANSI one (443 KiB).
    const std::string script =
        "set -e; cd \"$1\"; mount -t tmpfs -o size=400k tmpfs bullets || exit 99\n"
        "printf 'old plain' > bullets/TOP.ASC; printf 'old ansi' > bullets/TOP.ANS; printf 'old avatar' > "
        "bullets/TOP.BBS\n"
        "set +e; \"$2\" -U 3000 > out/stdout 2> out/stderr; echo $? > out/status; set -e\n"
        "ls -a bullets > out/listing; cp bullets/TOP.ASC bullets/TOP.ANS bullets/TOP.BBS out/\n";
    ProgramResult shell = inPrivateMounts(board, script);
    if (shell.status == kNoPrivateMounts) GTEST_SKIP() << "no private tmpfs here: " << shell.standardError;
    ASSERT_EQ(shell.status, 0) << shell.standardError;

    EXPECT_EQ(readFile(board.file("out/status")), "1\n");
    EXPECT_EQ(readFile(board.file("out/stdout")), "Write Error on bullets/TOP.ANS.\n");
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
    ASSERT_EQ(::mkdir(board.file("out").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(board.file("disk").c_str(), 0777), 0);
    const std::string script =
        "set -e; cd \"$1\"; mount -t tmpfs -o size=512k tmpfs disk || exit 99\n"
        "cp USER.DAT BRENNIK.CTL disk/; cd disk\n"
        "set +e; \"$2\" > ../out/stdout 2> /dev/null; echo $? > ../out/status; set -e\n"
        "ls > ../out/listing\n";
    ProgramResult shell = inPrivateMounts(board, script);
    if (shell.status == kNoPrivateMounts) GTEST_SKIP() << "no private tmpfs here: " << shell.standardError;
    ASSERT_EQ(shell.status, 0) << shell.standardError;
    EXPECT_EQ(readFile(board.file("out/status")), "1\n");
    EXPECT_EQ(readFile(board.file("out/stdout")), "Write Error on CALLS.QDX.\n");
    // Index files stay after a failure; no bulletin was begun.
    EXPECT_EQ(readFile(board.file("out/listing")), "BRENNIK.CTL\nCALLS.QDX\nUSER.DAT\n");
}

TEST(Faults, AUserFileThatCannotBeReadEndsTheRun) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here to make a read of USER.DAT fail";
    Board board;
    ASSERT_EQ(::mkdir(board.file("out").c_str(), 0777), 0);
    // The disk gives EIO on the first, and then on the second, read of USER.DAT:
    // the sequential read of the first pass, then the positioned read of a name.
    for (const char* when : {"1", "2"}) {
        ProgramResult result = runUnderStrace(board.dir.path, {"-o", "out/trace", "-P", "USER.DAT", "-e",
                                                               "trace=pread64", "-e",
                                                               std::string("inject=pread64:error=EIO:when=") + when});
        if (straceRefused(result)) GTEST_SKIP() << "strace cannot trace here: " << result.standardError;
        EXPECT_EQ(result.status, 1) << when;
        EXPECT_EQ(result.standardOutput, "Read Error on USER.DAT.\n") << when;
    }
    ::unlink(board.file("out/trace").c_str());
    // Index files stay after a failure, as after any other.
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "CALLS.QDX", "USER.DAT", "out"}));
}

TEST(Faults, AFailingCloseOfABulletinIsAWriteErrorAndKeepsTheOldOne) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here to make a close fail";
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
    if (straceRefused(plain)) GTEST_SKIP() << "strace cannot trace here: " << plain.standardError;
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
    EXPECT_EQ(result.standardError, "");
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
