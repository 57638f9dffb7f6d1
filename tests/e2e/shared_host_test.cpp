// SPDX-License-Identifier: MIT
// Brennik on a shared BBS host: every node running the event at once, a
// board directory that other accounts may write, links, FIFOs and devices
// where files should be, closed and broken streams, signals and limits. Each
// hostile setup is run against the real binary, bounded in time, and checked
// against the bulletins of an ordinary run of the same board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <functional>
#include <future>
#include <ostream>
#include <random>
#include <sstream>

#include "e2e/board.hpp"
#include "e2e/host.hpp"
#include "platform/file.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

// Starts the built brennik binary as a child process in a temporary board directory, after
// planting an odd file, lock, limit or stream there, and then examines what the run left. A check
// covers exit status, message text, directory listing and bulletin bytes, the expected bytes
// mostly coming from Bulletins::ofARun with the same users and arguments. In the parameterized
// suites a struct row holds the setup with its outcome, and one test body serves all its rows. The
// list below is the exact listing after a finished run, so a forgotten index or temporary file
// fails the comparison. Tests that need root, strace, faketime or private mounts skip where the
// host lacks them.
const std::vector<std::string> kAfterARun = {"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                             "USER.DAT"};

// The same seed gives the same board on every platform: the sequence of mt19937 is fixed by the
// standard, and plain remainders are used instead of the library distributions, whose results may
// differ between implementations. The first record is fixed and counts towards users, so 3000
// makes THE SYSOP and USER 1 to USER 2999; even 0 gives that one record.
std::vector<tools::UserSpec> randomBoard(unsigned users, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<tools::UserSpec> board = {{"THE SYSOP", 900, 0xD0, 0, 0, 900, 900}};
    for (unsigned i = 1; i < users; ++i) {
        tools::UserSpec user;
        user.name = "USER " + std::to_string(i);
        user.timesCalled = static_cast<std::uint16_t>(random() % 3000);
        // A remainder of 0 picks 0x20, so about one user in ten gets it and the others get 0x50.
        user.privilege = random() % 10 ? 0x50 : 0x20;
        // The cast comes before the subtraction because the generator's values are unsigned: 3000
        // - 5000 would wrap to a huge number instead of giving -2000. The range is -5000 to 74999
        // here and -10000 to 9999 for the next field, so negative totals occur in both.
        user.kDownloaded = static_cast<std::int32_t>(random() % 80000) - 5000;
        user.kUploaded = static_cast<std::int32_t>(random() % 20000) - 10000;
        board.push_back(user);
    }
    return board;
}

// Uses lstat, so a symbolic link that leads to a FIFO does not count as one, and a missing path
// gives false. A test can thus tell that the very name it planted still stands.
bool isFifo(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool isSocket(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A local socket's name in the file system, with nobody listening on it any more.
void leaveSocket(const std::string& path) {
    File socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The comparison is strict to leave room for the closing NUL, which the zeroed address already
    // supplies after the copied bytes. A failed ASSERT here returns from this helper alone; the
    // calling test goes on, marked as failed.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
}

// Follows links, unlike the lstat helpers around it: what matters is whether opening the path
// would reach a character device.
bool isCharacterDevice(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- Standard streams -------------------------------------------------------

struct ClosedStreamsCase : NamedCase {
    const char* redirections;
};

class ClosedStandardStreams : public testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStandardStreams, NoFileOfTheRunTakesTheirNumber) {
    // A new descriptor takes the lowest free number, so with standard error closed the first file
    // opened could become number 2 and receive the console text. The bulletins are therefore
    // compared byte for byte below.
    Board board;
    // After -c and the script, the shell takes the next argument as $0, so the binary's path needs
    // no quoting inside the script. With exec the program replaces the shell, and the status seen
    // is its own.
    ProgramResult shell = runProgram(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + GetParam().redirections, BRENNIK_BINARY_FOR_TESTS},
        board.dir.path);
    EXPECT_EQ(shell.status, 0) << shell.standardError;
    Bulletins reference = Bulletins::ofARun(smallBoard());
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]) << name;
    EXPECT_EQ(board.files(), kAfterARun);
}

INSTANTIATE_TEST_SUITE_P(Host, ClosedStandardStreams,
                         testing::Values(ClosedStreamsCase{"ErrorClosed", "2>&-"},
                                         ClosedStreamsCase{"OutputAndErrorClosed", ">&- 2>&-"},
                                         ClosedStreamsCase{"InputAndOutputClosed", "<&- >&-"},
                                         ClosedStreamsCase{"AllThreeClosed", "<&- >&- 2>&-"}),
                         caseName);

// ---- Broken pipes -----------------------------------------------------------

struct BrokenPipeCase : NamedCase {
    bool outputBroken, errorBroken;
    const char* control;
    int status;
    std::vector<std::string> files;
};

// Runs brennik with standard output or error on a pipe whose reader is gone.
int runOnBrokenPipes(const Board& board, bool outputBroken, bool errorBroken) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    ::close(pipeEnds[0]);
    pid_t child = startProgram({.program = BRENNIK_BINARY_FOR_TESTS,
                                .directory = board.dir.path,
                                .output = outputBroken ? pipeEnds[1] : -1,
                                .error = errorBroken ? pipeEnds[1] : -1});
    ::close(pipeEnds[1]);
    return waitForExit(child);
}

class BrokenPipes : public testing::TestWithParam<BrokenPipeCase> {};

TEST_P(BrokenPipes, AGoneReaderDoesNotStopTheRun) {
    const BrokenPipeCase& c = GetParam();
    Board board(smallBoard(), c.control);
    EXPECT_EQ(runOnBrokenPipes(board, c.outputBroken, c.errorBroken), c.status);
    EXPECT_EQ(board.files(), c.files);
    // In the failing row PATH leads into nodir, which does not exist, so no bulletin is made and
    // there is nothing to compare; the listing above already shows that.
    if (c.status == 0) {
        Bulletins reference = Bulletins::ofARun(smallBoard());
        for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Host, BrokenPipes,
    testing::Values(BrokenPipeCase{"ConsoleGone", false, true, "", 0, kAfterARun},
                    // The messages cannot be written either; the status still tells.
                    BrokenPipeCase{"ConsoleAndMessagesGone", true, true, "PATH nodir/TOP\n", 1,
                                   {"BRENNIK.CTL", "USER.DAT"}}),
    caseName);

// ---- Signals ----------------------------------------------------------------

struct Moments {
    int ended = 0;
    // Kept as text because the runs happen on worker threads; the test's own thread turns them
    // into failures once it has fetched the result.
    std::vector<std::string> faults;
};

// Runs the board once per system call, the signal sent as the run enters that
// call, and notes everything the runs left that they should not have.
Moments endAtEveryCall(int signal, const std::vector<SystemCall>& calls,
                       const std::vector<tools::UserSpec>& users, const Bulletins& reference) {
    // A run that is ended early may leave its three .QDX files, so they are no fault. They also
    // stay in place for the next run of the loop, which has to cope with them.
    const std::vector<std::string> allowed = {"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                              "CALLS.QDX",   "DNLDS.QDX",    "UPLDS.QDX",    "USER.DAT"};
    // One board serves all moments of one signal, but each signal has a board of its own, so the
    // four threads never meet in one directory or wait for each other's lock.
    Board board(users);
    Moments moments;
    for (const auto& [call, nth, line] : calls) {
        // Starting from a known old text makes the later check sharp: a bulletin must afterwards
        // be exactly "old" or exactly the reference, and an empty, missing or shortened one is
        // neither.
        for (const std::string& name : kRenderings) writeFile(board.file(name), "old");
        // For write, signal 15 and nth 3 this reads inject=write:signal=15:when=3. The when count
        // runs over the calls selected by the expression, here those of one name, so nth has to be
        // the position among calls of that name and not in the whole trace.
        std::string inject = "inject=" + call + ":signal=" + std::to_string(signal) + ":when=" + std::to_string(nth);
        ProgramResult run = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", inject});
        std::string moment = "signal " + std::to_string(signal) + " at " + call + " #" + std::to_string(nth) + ": ";
        // A run may finish with 0 or be ended by the signal, which shows as 128 plus its number:
        // 143 for SIGTERM, 137 for SIGKILL. An ordinary failure status such as 1 is a fault here.
        if (run.status != 0 && run.status != 128 + signal)
            moments.faults.push_back(moment + "status " + std::to_string(run.status) + " " + run.standardError);
        moments.ended += run.status != 0;
        for (const std::string& name : board.files()) {
            if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) continue;
            // Only a kill between a bulletin's link and its rename can leave
            // its hidden copy, and then a whole one, which a later run clears.
            std::string left = readFile(board.file(name));
            bool whole = left == reference["BULLET01.ASC"] || left == reference["BULLET01.ANS"] ||
                         left == reference["BULLET01.BBS"];
            // SIGKILL is the one signal of the four that a process cannot catch, so it leaves no
            // chance to clean up. For the others an extra file is a fault even when its content is
            // whole. The name is unlinked afterwards, or the next moment would be blamed for it
            // too.
            if (signal != SIGKILL || !whole) moments.faults.push_back(moment + name + " was left");
            ::unlink(board.file(name).c_str());
        }
        for (const std::string& name : kRenderings) {
            std::string content = readFile(board.file(name));
            if (content != "old" && content != reference[name]) moments.faults.push_back(moment + "half " + name);
        }
    }
    return moments;
}

// Every moment of a run, one at a time: the signal is sent as the run enters
// its n-th system call, for every n, so no moment is left to chance.
TEST(Signals, ARunEndedAtAnySystemCallLeavesNoTemporaryFileAndNoHalfBulletin) {
    SKIP_WITHOUT_STRACE("send a signal at a system call");
    const std::vector<tools::UserSpec> users = smallBoard();
    const Bulletins reference = Bulletins::ofARun(users);
    Board board(users);
    TempDir traces;
    ProgramResult traced = runUnderStrace(board.dir.path, {"-o", traces.file("trace")});
    SKIP_IF_STRACE_REFUSED(traced);
    ASSERT_EQ(traced.status, 0);
    const auto calls = systemCallsOf(readFile(traces.file("trace")));
    ASSERT_GT(calls.size(), 50u);

    std::map<int, std::future<Moments>> runs;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL})
        runs[signal] = std::async(std::launch::async, endAtEveryCall, signal, std::cref(calls), std::cref(users),
                                  std::cref(reference));
    for (auto& [signal, run] : runs) {
        Moments moments = run.get();
        for (const std::string& fault : moments.faults) ADD_FAILURE() << fault;
        // The late calls (the clean-up, the exit) let a run finish; the rest
        // must have ended it, or the signal was never taken.
        EXPECT_GT(moments.ended, static_cast<int>(calls.size()) / 2) << "signal " << signal;
    }
}

// ---- Durability -------------------------------------------------------------

// Bulletins in one, two or three directories: the two renderings that
// BULLETS/TOP.ANS and .BBS name may be the running user's links into others.
struct DurabilityCase : NamedCase {
    std::vector<std::pair<std::string, std::string>> links;  // bullets/NAME -> target ("" a directory)
    std::vector<std::string> directories;                    // made beside bullets
    std::string calls;    // D a data sync, R a rename to a bulletin, S a directory sync
    std::vector<std::string> synced;  // the directories synced, in order
    int status = 0;
};

class Durability : public testing::TestWithParam<DurabilityCase> {};

// Each bulletin reaches the disk before its rename, and each directory once
// after the last rename into it.
TEST_P(Durability, EachBulletinIsSyncedBeforeItsRenameAndEachDirectoryOnceAfterTheLast) {
    const DurabilityCase& c = GetParam();
    SKIP_WITHOUT_STRACE("watch the syncs");
    Board board(smallBoard(), "PATH bullets/TOP\n");
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0777), 0);
    for (const std::string& directory : c.directories) ASSERT_EQ(::mkdir(board.file(directory).c_str(), 0777), 0);
    for (const auto& [name, target] : c.links) {
        if (target.empty()) {
            ASSERT_EQ(::mkdir(board.file("bullets/" + name).c_str(), 0777), 0);
            continue;
        }
        // A relative target lies beside bullets; "null" is a device.
        if (target != "null") writeFile(board.file(target), "old");
        std::string linked = target == "null" ? ownNullDevice(board.file("dev")) : "../" + target;
        ASSERT_EQ(::symlink(linked.c_str(), board.file("bullets/" + name).c_str()), 0);
    }
    TempDir traceDir;
    ProgramResult result = runUnderStrace(board.dir.path, {"-y", "-o", traceDir.file("trace"), "-e",
                                                           "trace=fdatasync,fsync,rename,renameat,renameat2,linkat"});
    SKIP_IF_STRACE_REFUSED(result);
    ASSERT_EQ(result.status, c.status) << result.standardOutput;
    std::string calls;
    std::vector<std::string> synced;
    std::istringstream trace(readFile(traceDir.file("trace")));
    for (std::string line; std::getline(trace, line);) {
        if (line.rfind("fdatasync(", 0) == 0) {
            calls += "D";
        } else if (line.rfind("fsync(", 0) == 0) {
            calls += "S";
            // fsync(5</the/board/bullets>) = 0
            std::size_t open = line.find('<'), close = line.find('>');
            std::string path = line.substr(open + 1, close - open - 1);
            synced.push_back(path.substr(path.rfind('/') + 1));
        } else if (line.rfind("rename", 0) == 0 && line.find("\"TOP.") != std::string::npos) {
            calls += "R";
        }
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(synced, c.synced);
}

INSTANTIATE_TEST_SUITE_P(
    Bulletins, Durability,
    testing::Values(DurabilityCase{"OneDirectory", {}, {}, "DRDRDRS", {"bullets"}},
                    DurabilityCase{"TwoDirectories", {{"TOP.ANS", "ansi/TOP.ANS"}, {"TOP.BBS", "ansi/TOP.BBS"}},
                                   {"ansi"}, "DRDRDRSS", {"bullets", "ansi"}},
                    DurabilityCase{"ThreeDirectories", {{"TOP.ANS", "ansi/TOP.ANS"}, {"TOP.BBS", "avatar/TOP.BBS"}},
                                   {"ansi", "avatar"}, "DRDRDRSSS", {"bullets", "ansi", "avatar"}},
                    // A device takes its bulletin as it is written: no rename, no sync.
                    DurabilityCase{"OneIntoADevice", {{"TOP.ANS", "null"}}, {}, "DRDRS", {"bullets"}},
                    // A directory under the AVATAR bulletin's name: it is not made, the others are.
                    DurabilityCase{"OneNotMade", {{"TOP.BBS", ""}}, {}, "DRDRS", {"bullets"}, 1},
                    DurabilityCase{"OnlyTheLinkedOneMade", {{"TOP.ASC", ""}, {"TOP.ANS", "ansi/TOP.ANS"}, {"TOP.BBS", ""}},
                                   {"ansi"}, "DRS", {"ansi"}, 1}),
    caseName);

// ---- Resource limits --------------------------------------------------------

struct LimitCase : NamedCase {
    const char* limit;
    std::vector<std::string> arguments;
    int status;
    std::string standardOutput;
};

class ResourceLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(ResourceLimits, AreMetWithTheRunsOwnMessages) {
    const LimitCase& c = GetParam();
    Board board;
    for (const std::string& name : kRenderings) writeFile(board.file(name), "old");
    // The script becomes, for example, ulimit -f 2000 && exec "$0" "$@". If the shell cannot set
    // the limit, the program is not started without it. The arguments follow $0 and arrive through
    // "$@" unsplit.
    std::vector<std::string> shell = {"-c", std::string(c.limit) + " && exec \"$0\" \"$@\"", BRENNIK_BINARY_FOR_TESTS};
    shell.insert(shell.end(), c.arguments.begin(), c.arguments.end());
    ProgramResult result = runProgram("/bin/sh", shell, board.dir.path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    EXPECT_EQ(board.files(), kAfterARun);
    // The reference run has the same arguments but no limit. The results are compared inside
    // EXPECT_TRUE, so a mismatch does not print bulletins of 64,000 rows. On failure the old text
    // must still stand.
    Bulletins reference = Bulletins::ofARun(smallBoard(), c.arguments);
    for (const std::string& name : kRenderings)
        EXPECT_TRUE(readFile(board.file(name)) == (c.status == 0 ? reference[name] : "old")) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Host, ResourceLimits,
    testing::Values(
        // 2,000 blocks of 512 bytes: no bulletin of 64,000 rows fits.
        LimitCase{"FileSize", "ulimit -f 2000", {"-U", "64000"}, 1,
                  "Write Error on BULLET01.ASC.\nWrite Error on BULLET01.ANS.\nWrite Error on BULLET01.BBS.\n"},
        LimitCase{"SmallStack", "ulimit -s 256", {"-U", "64000"}, 0, ""}),
    caseName);

// ---- Concurrent runs --------------------------------------------------------

TEST(ConcurrentRuns, EightNodesAtOnceEachPublishWhatOneRunDoes) {
    const std::vector<tools::UserSpec> users = randomBoard(3000, 3);
    const std::vector<std::string> arguments = {"-U", "300"};
    Bulletins reference = Bulletins::ofARun(users, arguments);
    Board board(users);
    // The rounds share one board, so from the second on the nodes replace bulletins that already
    // exist. The loop stops after a round with a failure instead of repeating the same report.
    for (int round = 0; round < 12 && !HasFailure(); ++round) {
        std::vector<pid_t> nodes;
        // All eight are started before the first is waited for; waiting inside this loop would run
        // them one after another. The files are looked at after the last has ended.
        for (int node = 0; node < 8; ++node) nodes.push_back(startBrennik(board.dir.path, arguments));
        for (pid_t node : nodes) EXPECT_EQ(waitForExit(node), 0) << "round " << round;
        for (const std::string& name : kRenderings)
            EXPECT_TRUE(readFile(board.file(name)) == reference[name]) << name << ", round " << round;
        EXPECT_EQ(board.files(), kAfterARun);
    }
}

// Console text ends its lines with CR LF, while the messages on standard output end with a bare
// LF, so the two kinds need different endings in the expectations.
const std::string kWaiting = "Waiting for another run in this directory...\r\n";

TEST(ConcurrentRuns, ARunWaitsForItsOwnBoardDirectoryOnly) {
    Board busy, other;
    File holder(::open(busy.dir.path.c_str(), O_RDONLY | O_DIRECTORY));
    // An flock lock belongs to this open of the directory, so it conflicts with a lock that
    // brennik takes through its own open. It lasts until it is unlocked or the last descriptor of
    // this open is closed, which is why holder must outlive the checks.
    ASSERT_EQ(::flock(holder.fd, LOCK_EX), 0);

    TimedRun elsewhere = runBrennikWithin(other.dir.path, {});
    EXPECT_EQ(elsewhere.status, 0) << "a run in another directory waited";
    EXPECT_EQ(elsewhere.standardError.find(kWaiting), std::string::npos);

    WatchedRun waiting;
    startWatched(waiting, busy.dir.path, {});
    // Seeing the message proves that the run has reached the lock. Without this wait the listing
    // below could be taken before the run had done anything and would pass for the wrong reason.
    ASSERT_TRUE(waitForConsole(waiting, kWaiting)) << waiting.seen;
    // It waits before its first index file.
    EXPECT_EQ(busy.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
    ::flock(holder.fd, LOCK_UN);
    EXPECT_EQ(finish(waiting), 0);
    EXPECT_EQ(waiting.output, "");
    // Said once, right after the control file.
    EXPECT_NE(waiting.seen.find("Reading Control File BRENNIK.CTL.\r\n\r\n" + kWaiting + "Allocating"), std::string::npos)
        << waiting.seen;
    EXPECT_EQ(busy.files(), kAfterARun);
}

TEST(ConcurrentRuns, ARunGivesUpWhenTheLockIsNotFreedInTime) {
    Board busy;
    for (const std::string& name : kRenderings) writeFile(busy.file(name), "old");
    // Anyone who may read the directory may take its lock.
    File holder(::open(busy.dir.path.c_str(), O_RDONLY | O_DIRECTORY));
    // A shared lock is enough to keep a run out, which shows that the run asks for an exclusive
    // one: two shared locks would not conflict.
    ASSERT_EQ(::flock(holder.fd, LOCK_SH), 0);
    WatchedRun waiting;
    // The same program built to wait one second instead of two minutes.
    startWatched(waiting, busy.dir.path, {}, BRENNIK_SHORT_WAIT_BINARY);
    EXPECT_EQ(finish(waiting), 1);
    EXPECT_EQ(waiting.output, "Error: Another run holds this directory.\n");
    EXPECT_NE(waiting.seen.find(kWaiting), std::string::npos);
    // The first and the last occurrence are at the same place exactly when the text appears once.
    EXPECT_EQ(waiting.seen.find(kWaiting), waiting.seen.rfind(kWaiting)) << "said more than once";
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(busy.file(name)), "old");
    EXPECT_EQ(busy.files(), kAfterARun);
}

// The program itself, not the build of short waits: its two minutes pass a
// thousand times faster on the clock faketime gives it, and then it gives up
// as that build does.
TEST(ConcurrentRuns, TheProgramGivesUpAfterItsOwnWait) {
    if (kSanitized) GTEST_SKIP() << "a sanitized brennik cannot have libfaketime preloaded";
    if (::access("/usr/bin/faketime", X_OK) != 0) GTEST_SKIP() << "no faketime here (Debian's faketime) to speed the clock";
    Board busy;
    for (const std::string& name : kRenderings) writeFile(busy.file(name), "old");
    File holder(::open(busy.dir.path.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(::flock(holder.fd, LOCK_SH), 0);
    // A run that never gave up would be ended by the timeout.
    ProgramResult result =
        runProgram("/usr/bin/timeout", {"60", "/usr/bin/faketime", "-f", "+0 x1000", BRENNIK_BINARY_FOR_TESTS}, busy.dir.path);
    // At a thousand times the pace two minutes take about 0.12 seconds. The timeout command stands
    // outside faketime and so counts 60 real seconds; if it had to end the run, the status would
    // be 124 and not 1.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Error: Another run holds this directory.\n");
    EXPECT_NE(result.standardError.find(kWaiting), std::string::npos) << result.standardError;
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(busy.file(name)), "old");
    EXPECT_EQ(busy.files(), kAfterARun);
}

// libfaketime preloaded without its wrapper makes a semaphore and a shared
// memory object named by the process's number, which a confined run cannot
// remove: faketime started later as a process of that number finds them and
// fails ("sem_open: File exists"). Those that appeared while this lived and
// whose process is gone are removed as it ends.
struct FaketimeLeftovers {
    static std::vector<std::string> named() {
        std::vector<std::string> names;
        for (const std::string& name : listDirectory("/dev/shm"))
            if (name.starts_with("faketime_shm_") || name.starts_with("sem.faketime_sem_")) names.push_back(name);
        return names;
    }
    std::vector<std::string> before = named();
    FaketimeLeftovers() = default;
    FaketimeLeftovers(const FaketimeLeftovers&) = delete;
    ~FaketimeLeftovers() {
        for (const std::string& name : named()) {
            if (std::find(before.begin(), before.end(), name) != before.end()) continue;
            pid_t process = static_cast<pid_t>(std::stol(name.substr(name.rfind('_') + 1)));
            if (::kill(process, 0) != 0 && errno == ESRCH) ::unlink(("/dev/shm/" + name).c_str());
        }
    }
};

// The program waits as long as it says: a wait that ends (its tick) when 90
// of its 120 seconds have passed on its clock is followed by another, and the
// run publishes once the lock is let go. Its clock is libfaketime's, moved on
// by the test while the run is held in the wait; nothing waits on real time.
TEST(ConcurrentRuns, TheProgramWaitsItsWholeTimeAndThenPublishes) {
    if (kSanitized) GTEST_SKIP() << "a sanitized brennik cannot have libfaketime preloaded";
    SKIP_WITHOUT_STRACE("hold the wait");
    std::vector<std::string> libraries = listDirectory("/usr/lib/x86_64-linux-gnu/faketime");
    if (std::find(libraries.begin(), libraries.end(), "libfaketime.so.1") == libraries.end())
        GTEST_SKIP() << "no libfaketime here (Debian's faketime) to move the clock";
    Board busy;
    for (const std::string& name : kRenderings) writeFile(busy.file(name), "old");
    File holder(::open(busy.dir.path.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(::flock(holder.fd, LOCK_SH), 0);
    TempDir clock;
    writeFile(clock.file("offset"), "+0");
    FaketimeLeftovers leftovers;
    // The first blocking flock (the second of all) is held, then ends as a
    // tick would end it.
    HeldCall call{"flock", 2, 1000000, "", {"/usr/bin/env",
                                             "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                             "FAKETIME_TIMESTAMP_FILE=" + clock.file("offset"), "FAKETIME_NO_CACHE=1"},
                  ":error=EINTR"};
    HeldRun held = runHeldAt(busy, call, [&] {
        writeFile(clock.file("offset"), "+90");
        ::flock(holder.fd, LOCK_UN);
    });
    SKIP_IF_STRACE_REFUSED(held.result);
    ASSERT_TRUE(held.inTime);
    EXPECT_EQ(held.result.status, 0) << held.result.standardOutput;
    EXPECT_NE(held.result.standardError.find(kWaiting), std::string::npos) << held.result.standardError;
    const Bulletins reference = Bulletins::ofARun(smallBoard());
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(busy.file(name)), reference[name]) << name;
}

// ---- Index files ------------------------------------------------------------

struct IndexNameCase : NamedCase {
    // Plants something under an index file's name; victim is a file elsewhere.
    std::function<void(const Board&, const std::string& victim)> plant;
};

class IndexFileNames : public testing::TestWithParam<IndexNameCase> {};

TEST_P(IndexFileNames, WhateverStandsThereIsRemovedAndNeverFollowed) {
    Board board;
    TempDir elsewhere;
    const std::string victim = elsewhere.file("precious");
    writeFile(victim, "precious");
    // Read before planting, because one row makes CALLS.QDX a link to this very file: a run that
    // wrote through the link would destroy the user records it is ranking.
    const std::string userFile = readFile(board.file("USER.DAT"));
    GetParam().plant(board, victim);

    // The time limit matters for the FIFO row, where a plain open for writing would wait for a
    // reader that never comes.
    TimedRun run = runBrennikWithin(board.dir.path, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(readFile(board.file("USER.DAT")) == userFile);
    EXPECT_EQ(readFile(victim), "precious");
    // Catches the dangling link, which points to precious.new: creating a file through it would
    // leave precious unharmed but add a second name here.
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{"precious"});
    Bulletins reference = Bulletins::ofARun(smallBoard());
    for (const std::string& name : kRenderings) EXPECT_EQ(readFile(board.file(name)), reference[name]);
    EXPECT_EQ(board.files(), kAfterARun);
}

INSTANTIATE_TEST_SUITE_P(
    Host, IndexFileNames,
    testing::Values(
        IndexNameCase{"LinkToTheUserFile",
                      [](const Board& b, const std::string&) { ::symlink("USER.DAT", b.file("CALLS.QDX").c_str()); }},
        IndexNameCase{"LinkToAFileElsewhere",
                      [](const Board& b, const std::string& victim) {
                          ::symlink(victim.c_str(), b.file("DNLDS.QDX").c_str());
                      }},
        IndexNameCase{"DanglingLink",
                      [](const Board& b, const std::string& victim) {
                          ::symlink((victim + ".new").c_str(), b.file("UPLDS.QDX").c_str());
                      }},
        IndexNameCase{"HardLinkToAFileElsewhere",
                      [](const Board& b, const std::string& victim) {
                          // Only where both lie on one file system.
                          if (::link(victim.c_str(), b.file("CALLS.QDX").c_str()) != 0) return;
                      }},
        IndexNameCase{"Fifo", [](const Board& b, const std::string&) { ::mkfifo(b.file("CALLS.QDX").c_str(), 0666); }}),
    caseName);

TEST(IndexFiles, ThoseARootRunLeftDoNotStopAnUnprivilegedNode) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    if (::geteuid() != 0) GTEST_SKIP() << "index files of another user can be left only by root here";
    Board board;
    for (const char* name : {"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"}) writeFile(board.file(name), "left by root");
    // Removing a name takes write permission on the directory, not on the file, so an open
    // directory lets the unprivileged run clear files it does not own.
    openToEveryone(board);
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(board.files(), kAfterARun);
}

// ---- Bulletin destinations --------------------------------------------------

struct DestinationCase : NamedCase {
    bool needsRoot;
    std::function<void(const Board&, const std::string& victim)> plant;
    int status;
    std::string standardOutput;
    // Checks what stands under the names afterwards; the bulletins not named
    // here must be those of an ordinary run.
    std::function<void(const Board&, const std::string& victim, const Bulletins&)> check;
    std::vector<std::string> checked;
    std::string cause = "";  // the console's line of the message's cause
};

class BulletinDestinations : public testing::TestWithParam<DestinationCase> {};

TEST_P(BulletinDestinations, AreReplacedOnlyWhereThatIsSafe) {
    const DestinationCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user here";
    Board board;
    TempDir elsewhere;
    const std::string victim = elsewhere.file("precious");
    writeFile(victim, "precious");
    c.plant(board, victim);

    TimedRun run = runBrennikWithin(board.dir.path, {});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.standardOutput, c.standardOutput);
    if (!c.cause.empty()) {
        // The line ends on both sides make this match a whole console line, not a part of a longer
        // one.
        EXPECT_NE(run.standardError.find("\r\n" + c.cause + "\r\n"), std::string::npos) << run.standardError;
    }
    Bulletins reference = Bulletins::ofARun(smallBoard());
    c.check(board, victim, reference);
    for (const std::string& name : kRenderings)
        if (std::find(c.checked.begin(), c.checked.end(), name) == c.checked.end()) {
            EXPECT_EQ(readFile(board.file(name)), reference[name]) << name;
        }
    // The planted names are bulletin names, so the ordinary listing holds for the refused rows as
    // well, and a temporary copy left by a refusal would show up here.
    EXPECT_EQ(board.files(), kAfterARun);
}

INSTANTIATE_TEST_SUITE_P(
    Host, BulletinDestinations,
    testing::Values(
        DestinationCase{"FifoWithoutReader", false,
                        [](const Board& b, const std::string&) { ::mkfifo(b.file("BULLET01.ASC").c_str(), 0666); },
                        1, "Open error on BULLET01.ASC.\n",
                        [](const Board& b, const std::string&, const Bulletins&) {
                            EXPECT_TRUE(isFifo(b.file("BULLET01.ASC")));
                        },
                        {"BULLET01.ASC"},
                        "brennik: BULLET01.ASC: No such device or address"},
        // Written into like a FIFO, were anyone listening; never replaced.
        DestinationCase{"SocketNobodyListensOn", false,
                        [](const Board& b, const std::string&) { leaveSocket(b.file("BULLET01.ANS")); },
                        1, "Open error on BULLET01.ANS.\n",
                        [](const Board& b, const std::string&, const Bulletins&) {
                            EXPECT_TRUE(isSocket(b.file("BULLET01.ANS")));
                        },
                        {"BULLET01.ANS"},
                        "brennik: BULLET01.ANS: No such device or address"},
        DestinationCase{"ReadOnlyFile", false,
                        [](const Board& b, const std::string&) {
                            writeFile(b.file("BULLET01.ANS"), "old");
                            ::chmod(b.file("BULLET01.ANS").c_str(), 0444);
                        },
                        1, "Open error on BULLET01.ANS.\n",
                        [](const Board& b, const std::string&, const Bulletins&) {
                            EXPECT_EQ(readFile(b.file("BULLET01.ANS")), "old");
                            struct stat after {};
                            ASSERT_EQ(::stat(b.file("BULLET01.ANS").c_str(), &after), 0);
                            EXPECT_EQ(after.st_mode & 07777, 0444u);
                        },
                        {"BULLET01.ANS"},
                        // Read only as DOS has it, for root too.
                        "brennik: BULLET01.ANS: Permission denied"},
        // Only the last rendering failing, the other two made: the run fails all the same.
        DestinationCase{"DirectoryUnderTheAvatarName", false,
                        [](const Board& b, const std::string&) { ::mkdir(b.file("BULLET01.BBS").c_str(), 0755); },
                        1, "Open error on BULLET01.BBS.\n",
                        [](const Board& b, const std::string&, const Bulletins&) {
                            EXPECT_TRUE(isDirectory(b.file("BULLET01.BBS")));
                        },
                        {"BULLET01.BBS"},
                        "brennik: BULLET01.BBS: Is a directory"},
        DestinationCase{"OwnLinkIsFollowed", false,
                        [](const Board& b, const std::string& victim) {
                            ::symlink(victim.c_str(), b.file("BULLET01.BBS").c_str());
                        },
                        0, "",
                        [](const Board& b, const std::string& victim, const Bulletins& reference) {
                            EXPECT_TRUE(isLink(b.file("BULLET01.BBS")));
                            EXPECT_EQ(readFile(victim), reference["BULLET01.BBS"]);
                        },
                        {"BULLET01.BBS"}},
        DestinationCase{"AnotherUsersLinkIsReplacedItself", true,
                        [](const Board& b, const std::string& victim) {
                            ::symlink(victim.c_str(), b.file("BULLET01.ASC").c_str());
                            ::lchown(b.file("BULLET01.ASC").c_str(), 65534, 65534);
                        },
                        0, "",
                        [](const Board& b, const std::string& victim, const Bulletins& reference) {
                            EXPECT_FALSE(isLink(b.file("BULLET01.ASC")));
                            EXPECT_EQ(readFile(b.file("BULLET01.ASC")), reference["BULLET01.ASC"]);
                            EXPECT_EQ(readFile(victim), "precious");
                        },
                        {"BULLET01.ASC"}}),
    caseName);

TEST(BulletinDestinations, AFifoWithAReaderGetsTheBulletinWrittenIntoIt) {
    Board board;
    ASSERT_EQ(::mkfifo(board.file("BULLET01.BBS").c_str(), 0666), 0);
    // Held open for reading (and writing, so that this open does not wait);
    // a bulletin of 20 rows fits the pipe's buffer whole.
    File reader(::open(board.file("BULLET01.BBS").c_str(), O_RDWR | O_NONBLOCK));
    ASSERT_TRUE(reader.isOpen());
    TimedRun run = runBrennikWithin(board.dir.path, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
    std::string received;
    char buffer[4096];
    // This descriptor is also open for writing, so the FIFO never reports end of file. O_NONBLOCK
    // makes the read return -1 once the buffer is empty, and that ends the loop; a blocking read
    // would wait forever.
    for (ssize_t got; (got = ::read(reader.fd, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(got));
    Bulletins reference = Bulletins::ofARun(smallBoard());
    EXPECT_EQ(received, reference["BULLET01.BBS"]);
    EXPECT_TRUE(isFifo(board.file("BULLET01.BBS")));
}

TEST(BulletinDestinations, ALinkToDevNullTurnsARenderingOffAndLeavesTheDevice) {
    if (!isCharacterDevice("/dev/null")) GTEST_SKIP() << "/dev/null is not a device on this host";
    Board board;
    // The device is the host's /dev/null bound onto a file of a private tmpfs,
    // so a run that replaced it would touch nothing outside this test.
    ProgramResult run =
        runOnTmpfs(board, {.mountPoint = "dev",
                           .size = "64k",
                           .setUp = "touch dev/null; mount --bind /dev/null dev/null || exit 99\n"
                                    "ln -s \"$1/dev/null\" BULLET01.BBS\n",
                           .command = "\"$2\"",
                           .afterwards = "if [ -c dev/null ]; then echo device; else echo replaced; fi > out/kind\n"
                                         "if [ -L BULLET01.BBS ]; then echo link; else echo file; fi >> out/kind\n"
                                         "umount dev/null; umount dev; rmdir dev\n"});
    SKIP_WITHOUT_PRIVATE_MOUNTS(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(readFile(board.file("out/kind")), "device\nlink\n");
    Bulletins reference = Bulletins::ofARun(smallBoard());
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), reference["BULLET01.ASC"]);
    EXPECT_EQ(readFile(board.file("BULLET01.ANS")), reference["BULLET01.ANS"]);
}

TEST(BulletinDestinations, AnotherUsersFileThatMayNotBeWrittenIsLeftAlone) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user can be made only by root here";
    Board board;
    writeFile(board.file("BULLET01.ASC"), "the SysOp's own");
    openToEveryone(board);
    // The directory lets anyone rename over the file; the file itself does not
    // let the run write it.
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open error on BULLET01.ASC.\n");
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), "the SysOp's own");
    EXPECT_EQ(board.files(), kAfterARun);
}

// ---- The user file and the control file -------------------------------------

struct UserFileKindCase : NamedCase {
    std::function<void(const std::string& path)> make;
    const char* cause;
    const char* device = nullptr;  // the device the case needs
};

class UserFileKinds : public testing::TestWithParam<UserFileKindCase> {};

TEST_P(UserFileKinds, AnythingButARegularFileIsAnOpenFailureAtOnce) {
    // A row without a device has a null pointer here and is not skipped. Where /dev/zero is no
    // device the link would lead to something else and the expected cause would not fit.
    if (GetParam().device && !isCharacterDevice(GetParam().device)) GTEST_SKIP() << GetParam().device << " is not a device here";
    TempDir dir;
    writeFile(dir.file("BRENNIK.CTL"), "");
    GetParam().make(dir.file("USER.DAT"));
    // Opening a FIFO for reading can wait for a writer forever, and reading /dev/zero never comes
    // to an end, so a run that did not look at the kind of file would hit this limit.
    TimedRun run = runBrennikWithin(dir.path, {}, 10);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "Open failure on USER.DAT.\n");
    // Before the banner: only the cause.
    EXPECT_EQ(run.standardError, std::string("brennik: USER.DAT: ") + GetParam().cause + "\r\n");
    // Nothing was added: the run stops before it makes index files or bulletins.
    EXPECT_EQ(listDirectory(dir.path), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Host, UserFileKinds,
    testing::Values(UserFileKindCase{"Directory", [](const std::string& p) { ::mkdir(p.c_str(), 0777); }, "Is a directory"},
                    UserFileKindCase{"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, "not a regular file"},
                    UserFileKindCase{"LinkToADevice", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); },
                                     "not a regular file", "/dev/zero"}),
    caseName);

TEST(ControlFile, AHugeControlFileIsReadInConstantMemory) {
    Board board(smallBoard(), "TITLE small\n");
    ProgramResult small = board.run();
    ASSERT_EQ(small.status, 0);
    // The baseline for memory: the same board and program with a tiny control file, so that the
    // program's own size cancels out in the difference below.
    TimedRun smallRun = runBrennikWithin(board.dir.path, {});
    // 64 MiB of NULs (a sparse file, no disk), then the line that counts.
    const std::string huge = board.file("HUGE.CTL");
    writeFile(huge, "");
    // Extending a file with truncate leaves a hole that reads as zeros: 64 << 20 is 67,108,864
    // bytes.
    ASSERT_EQ(::truncate(huge.c_str(), 64 << 20), 0);
    {
        File out(::open(huge.c_str(), O_WRONLY | O_APPEND));
        // The leading newline ends the long run of NULs, so that TITLE stands at the start of a
        // line of its own.
        const std::string last = "\nTITLE The end\n";
        ASSERT_EQ(::write(out.fd, last.data(), last.size()), static_cast<ssize_t>(last.size()));
    }
    TimedRun run = runBrennikWithin(board.dir.path, {"-F", "HUGE.CTL"}, 60);
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(readFile(board.file("BULLET01.ASC")).find("The end"), std::string::npos);
    if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the program's";
    // The allowance of 4,096 KiB is a sixteenth of the file's 64 MiB, so holding the file, or its
    // one enormous line, in memory would exceed it.
    EXPECT_LT(run.peakKiB - smallRun.peakKiB, 4096) << run.peakKiB << " KiB against " << smallRun.peakKiB;
}

// ---- K totals ---------------------------------------------------------------

TEST(KTotals, RankByTheirWholeValueAndTakeColumnsFromTheNameWhenLong) {
    // The totals surround the edges of 16 and 32 bits. Cut to 16 bits, 65536 would become 0 and
    // 100000 would become 34464, which would change both the printed number and the rank. In each
    // row the last number feeds columns[1] below and the one before it columns[2].
    std::vector<tools::UserSpec> users = {
        {"THE SYSOP", 1, 0xD0, 0, 0, 0, 0},
        {"AT THE TOP", 1, 0x50, 0, 0, 65534, 65535},
        {"SIXTY FOUR MEG", 1, 0x50, 0, 0, 0, 65536},
        {"LARGEST", 1, 0x50, 0, 0, 0, INT32_MAX},
        {"FIVE NINES", 1, 0x50, 0, 0, 99999, 99999},
        {"ONE HUNDRED THOUSAND", 1, 0x50, 0, 0, 0, 100000},
        {"A MILLION", 1, 0x50, 0, 0, 0, 1000000},
        {"ALSO A MILLION", 1, 0x50, 0, 0, 0, 1000000},
        {"SMALL", 1, 0x50, 0, 0, 1, 100},
        {"LARGEST TOO", 1, 0x50, 0, 0, INT32_MAX, INT32_MAX},
    };
    Board board(users);
    ProgramResult result = board.run();
    ASSERT_EQ(result.status, 0);
    ExpectedInput in;
    // All have one call, so this column is simply the order of the user file. THE SYSOP has one
    // call too but is expected in no column.
    in.columns[0] = {{1, "AT THE TOP"}, {1, "SIXTY FOUR MEG"}, {1, "LARGEST"}, {1, "FIVE NINES"},
                     {1, "ONE HUNDRED THOUSAND"}, {1, "A MILLION"}, {1, "ALSO A MILLION"}, {1, "SMALL"},
                     {1, "LARGEST TOO"}};
    // Equal totals keep the order of the user file.
    in.columns[1] = {{INT32_MAX, "LARGEST"}, {INT32_MAX, "LARGEST TOO"}, {1000000, "A MILLION"},
                     {1000000, "ALSO A MILLION"}, {100000, "ONE HUNDRED THOUSAND"}, {99999, "FIVE NINES"},
                     {65536, "SIXTY FOUR MEG"}, {65535, "AT THE TOP"}, {100, "SMALL"}};
    // Users whose total is 0 are not listed at all, which leaves four entries here.
    in.columns[2] = {{INT32_MAX, "LARGEST TOO"}, {99999, "FIVE NINES"}, {65534, "AT THE TOP"}, {1, "SMALL"}};
    std::string asc = readFile(board.file("BULLET01.ASC"));
    EXPECT_EQ(asc, expectedPlain(in));
    // The cells as a caller sees them: the grid never moves.
    EXPECT_EQ(asc.substr(5 * 81 + 25, 26), "2147483647K LARGEST       ");
    EXPECT_EQ(asc.substr(9 * 81 + 25, 26), "100000K ONE HUNDRED THOUSA");
    EXPECT_EQ(asc.substr(11 * 81 + 25, 26), "65536K SIXTY FOUR MEG     ");
    EXPECT_EQ(asc.substr(12 * 81 + 25, 26), "65535K AT THE TOP         ");
    EXPECT_EQ(asc.substr(8 * 81 + 25, 26), "1000000K ALSO A MILLION   ");
}

}  // namespace
}  // namespace brennik::test
