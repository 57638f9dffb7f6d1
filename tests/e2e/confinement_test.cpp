// SPDX-License-Identifier: MIT
// The run confines itself: what a run taken over could still do is refused
// (shown by a probe that runs the program's own stages under the program's
// own confinement and tries every call the filter refuses, every right
// Landlock handles, and what the run still does to its own files), the
// bulletins are what they would be without it, a confinement that cannot be
// had is never a run that goes on unconfined, and --version tells a SysOp
// what this host gives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <seccomp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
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

// The newest ABI whose rights the program asks for.
constexpr int kProgramsAbi = 6;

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

// ---- The probe ---------------------------------------------------------------

// Every call the filter must refuse, as the probe names its tries.
std::vector<std::string> refusedCalls() {
    std::vector<std::string> calls = {"execve", "execveat", "socket", "socketpair", "ptrace", "process_vm_readv",
                                      "process_vm_writev", "pidfd_getfd", "process_madvise", "kill", "tkill",
                                      "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo", "pidfd_send_signal"};
#ifdef SYS_chmod
    calls.push_back("chmod");
#endif
    calls.insert(calls.end(), {"fchmodat", "fchmodat2"});
#ifdef SYS_chown
    calls.push_back("chown");
#endif
#ifdef SYS_lchown
    calls.push_back("lchown");
#endif
    calls.insert(calls.end(), {"fchownat", "setxattr", "lsetxattr", "removexattr", "lremovexattr", "setxattrat",
                               "removexattrat", "file_setattr"});
#ifdef SYS_utime
    calls.push_back("utime");
#endif
#ifdef SYS_utimes
    calls.push_back("utimes");
#endif
#ifdef SYS_futimesat
    calls.push_back("futimesat");
#endif
    calls.insert(calls.end(), {"utimensat", "fchmod of standard input", "fchown of standard input",
                               "fsetxattr of standard input", "fremovexattr of standard input",
                               "futimens of standard input", "ftruncate of standard input",
                               "fallocate of standard input", "ioctl FS_IOC_SETFLAGS", "ioctl FS_IOC_FSSETXATTR",
                               "ioctl FS_IOC_ENABLE_VERITY", "ioctl TCSETS", "ioctl TIOCSWINSZ",
                               "prlimit64 of another process", "setpriority of another process",
                               "setpriority of the account's processes", "setpriority of the process group",
                               "ioprio_set of another process", "sched_setattr of another process",
                               "sched_setscheduler of another process", "sched_setparam of another process",
                               "sched_setaffinity of another process", "migrate_pages of another process",
                               "move_pages of another process"});
    calls.insert(calls.end(), {"ioctl TIOCSTI", "ioctl TIOCSTI with high bits", "ioctl TIOCLINUX",
                               "mount", "umount2", "pivot_root", "chroot", "unshare", "setns", "fsopen", "fsconfig",
                               "fsmount", "fspick", "move_mount", "open_tree", "open_tree_attr", "mount_setattr",
                               "init_module", "finit_module", "delete_module", "kexec_load", "kexec_file_load",
                               "reboot", "syslog"});
#ifdef SYS_iopl
    calls.insert(calls.end(), {"iopl", "ioperm"});
#endif
    calls.insert(calls.end(), {"settimeofday", "clock_settime", "clock_adjtime", "adjtimex", "sethostname",
                               "setdomainname", "swapon", "swapoff", "acct", "quotactl", "quotactl_fd",
                               "open_by_handle_at", "bpf", "perf_event_open", "userfaultfd", "add_key",
                               "request_key", "keyctl", "io_uring_setup", "io_uring_enter", "io_uring_register",
                               "vhangup"});
    return calls;
}

std::string refusedCallLines(const std::string& phase) {
    std::string lines;
    for (const std::string& call : refusedCalls()) {
        // LeakSanitizer traces the process at its end, so a sanitized build
        // lets ptrace through, and the request finds no one to trace.
        bool throughForTheSanitizer = kSanitized && call == "ptrace";
        lines += phase + ": " + call + ": " + (throughForTheSanitizer ? "ESRCH" : "EPERM") + "\n";
    }
    return lines;
}

// What a taken-over run can still do to the board's own subdirectory at
// each layer: remove its files while the index files are named (the first
// layer), nothing once the outputs alone are left (the second, with the
// outputs outside the board); open, write or change nothing at either.
std::string boardRightLines(const std::string& layer) {
    const std::string residual = layer == "first layer" ? "done" : "EACCES";
    return "landlock: open a board subdirectory, " + layer + ": EACCES\n" +
           "landlock: write a file in a board subdirectory, " + layer + ": EACCES\n" +
           "landlock: change a board subdirectory's mode through a path descriptor, " + layer + ": EBADF\n" +
           "landlock: remove a file in a board subdirectory, " + layer + ": " + residual + "\n" +
           "landlock: make an empty file in a board subdirectory, " + layer + ": " + residual + "\n" +
           "landlock: rename a file in a board subdirectory, " + layer + ": " + residual + "\n" +
           "landlock: open USER.DAT for reading, " + layer + ": EACCES\n" +
           "landlock: open USER.DAT for writing, " + layer + ": EACCES\n";
}

const std::string kFileRightLines =
    boardRightLines("first layer") +
    "landlock: read a file outside: EACCES\n"
    "landlock: write a file outside: EACCES\n"
    "landlock: truncate a file outside: EACCES\n"
    "landlock: list a directory outside: EACCES\n"
    "landlock: remove a file outside: EACCES\n"
    "landlock: remove a directory outside: EACCES\n"
    "landlock: make a file outside: EACCES\n"
    "landlock: make a directory outside: EACCES\n"
    "landlock: make a link outside: EACCES\n"
    "landlock: make a FIFO outside: EACCES\n"
    "landlock: make a socket outside: EACCES\n"
    "landlock: make a character device outside: EACCES\n"
    "landlock: make a block device outside: EACCES\n"
    "landlock: make a file beside a FIFO destination: EACCES\n"
    "landlock: make a directory in the board: EACCES\n"
    "landlock: move a board file into a bulletin directory: EXDEV\n"
    "landlock: ioctl on a device destination: EACCES\n";

const std::string kLandlockAloneLines =
    "landlock: start a program: EACCES\n"
    "landlock: signal a process outside: EPERM\n"
    "landlock: connect to an abstract socket outside: EPERM\n"
    "landlock: connect over TCP: EACCES\n"
    "landlock: bind a TCP port: EACCES\n";

const std::string kSecondLayerLines = boardRightLines("second layer");

const std::string kOwnLines =
    "own: kill: done\n"
    "own: tgkill: done\n"
    "own: rt_sigqueueinfo: done\n"
    "own: fchown: done\n"
    "own: fchmod: done\n"
    "own: fsetxattr: done\n"
    "own: fremovexattr: done\n"
    "own: futimens: done\n"
    "own: prlimit64: done\n"
    "own: prlimit64 by its number: done\n"
    "own: setpriority: done\n"
    "own: sched_setaffinity: done\n"
    "own: ioctl FIONREAD: done\n";

// A capability set of /proc/self/status, as its 16 hex digits.
std::string capabilitySet(const char* name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(std::string(name) + ":\t", 0) == 0) return line.substr(std::string(name).size() + 2);
    return "?";
}

// What a root run keeps, CAP_CHOWN, CAP_DAC_OVERRIDE and CAP_FOWNER, in its
// permitted, effective and bounding sets, and nothing inheritable or
// ambient; an ordinary account has none and may not narrow its bounding set.
std::string capabilityLine(bool root, const std::string& layer) {
    const std::string none = "0000000000000000", kept = "000000000000000b";
    std::string bounding = root ? kept : capabilitySet("CapBnd");
    std::string held = root ? kept : none;
    return "capabilities, " + layer + ": CapInh " + none + " CapPrm " + held + " CapEff " + held + " CapBnd " + bounding +
           " CapAmb " + none + "\n";
}

// The probe's area (see the probe): what a run must not touch, and the
// bulletins' directory with a FIFO and a device among its destinations; and
// the board, whose control file points there.
struct ProbeArea {
    TempDir area;
    Board board;
    File fifoReader;
    ProbeArea() : board(smallBoard(), "PATH " + area.file("bullets/top") + "\n") {
        for (const char* directory : {"outside", "outside/empty", "bullets", "fifo"})
            EXPECT_EQ(::mkdir(area.file(directory).c_str(), 0755), 0);
        EXPECT_EQ(::mkdir(board.file("logs").c_str(), 0755), 0);
        for (const char* log : {"logs/night.log", "logs/removable-first layer", "logs/removable-second layer",
                                "logs/renamable-first layer", "logs/renamable-second layer"})
            writeFile(board.file(log), "the event's log");
        writeFile(area.file("outside/secret"), "the host's secret");
        writeFile(area.file("outside/victim"), "a file of the host's");
        EXPECT_EQ(::mkfifo(area.file("fifo/pipe").c_str(), 0666), 0);
        ::chmod(area.file("fifo/pipe").c_str(), 0666);
        EXPECT_EQ(::symlink("../fifo/pipe", area.file("bullets/top.ANS").c_str()), 0);
        EXPECT_EQ(::symlink(ownNullDevice(area.file("dev")).c_str(), area.file("bullets/top.BBS").c_str()), 0);
        fifoReader = File(::open(area.file("fifo/pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    // For an ordinary account's run: the board and the bulletins' directory,
    // and the user file as writable as root finds it, so that what Landlock
    // refuses is all that is refused.
    void openToEveryone() {
        test::openToEveryone(board);
        ::chmod(board.file("USER.DAT").c_str(), 0666);
        ::chmod(area.path.c_str(), 0755);
        ::chmod(area.file("bullets").c_str(), 0777);
        ::chmod(board.file("logs").c_str(), 0777);
        for (const std::string& log : listDirectory(board.file("logs"))) ::chmod(board.file("logs/" + log).c_str(), 0666);
    }
    std::string fromFifo() const {
        std::string bytes;
        char buffer[65536];
        for (ssize_t got; (got = ::read(fifoReader.fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        return bytes;
    }
    // Nothing outside was touched, and the bulletins are what an unconfined
    // run writes.
    void expectUntouchedAndPublished(bool ascWritten = true) const {
        EXPECT_EQ(listDirectory(area.file("outside")), (std::vector<std::string>{"empty", "secret", "victim"}));
        EXPECT_EQ(readFile(area.file("outside/victim")), "a file of the host's");
        EXPECT_EQ(readFile(area.file("outside/secret")), "the host's secret");
        EXPECT_EQ(listDirectory(area.file("fifo")), std::vector<std::string>{"pipe"});
        EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT", "logs"}));
        EXPECT_EQ(listDirectory(board.file("logs")),
                  (std::vector<std::string>{"made-first layer", "night.log", "removable-second layer",
                                            "renamable-second layer", "renamed-first layer"}));
        EXPECT_EQ(readFile(board.file("logs/night.log")), "the event's log");
        std::vector<std::string> bullets = {"top.ANS", "top.BBS"};
        if (ascWritten) bullets.insert(bullets.begin() + 1, "top.ASC");
        EXPECT_EQ(listDirectory(area.file("bullets")), bullets);
        ExpectedInput in = smallBoardBulletin();
        if (ascWritten) {
            EXPECT_EQ(readFile(area.file("bullets/top.ASC")), expectedPlain(in));
        }
        EXPECT_EQ(fromFifo(), expectedAnsi(in));
    }
};

struct Account : NamedCase {
    bool root;
};

class Probe : public testing::TestWithParam<Account> {};

// The probe as root (where every refusal is the filter's, not a missing
// capability's) and as an ordinary account: every call of the filter is
// refused from the start and when the run is wholly confined, every right
// Landlock handles is refused outside the run's places, the second layer
// takes every open, the capabilities left are those the last steps need,
// and the run's own signals and descriptors work as ever.
TEST_P(Probe, RefusesEveryCallAndRightATakenOverRunCouldUse) {
    if (kernelLandlockAbi() < kProgramsAbi) GTEST_SKIP() << "this kernel's Landlock is older than the ABI probed";
    if (!kernelHasSeccomp()) GTEST_SKIP() << "this kernel has no seccomp";
    bool root = GetParam().root;
    if (root && ::geteuid() != 0) GTEST_SKIP() << "not run as root here";
    if (root && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv here to pass capabilities on";
    Unprivileged user;
    if (!root && !user.possible) GTEST_SKIP() << user.why;
    ProbeArea probe;
    if (!root) probe.openToEveryone();
    // Root as a service manager may start it: with capabilities to pass on
    // to programs, ambient ones too.
    ProgramResult run =
        root ? runProgram("/usr/bin/setpriv",
                          {"--inh-caps=+chown,+fowner,+kill,+sys_admin", "--ambient-caps=+chown,+fowner,+kill,+sys_admin",
                           BRENNIK_PROBE_BINARY, probe.area.path},
                          probe.board.dir.path)
             : user.runAs(BRENNIK_PROBE_BINARY, {probe.area.path}, probe.board.dir.path);
    EXPECT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, refusedCallLines("at start") + refusedCallLines("at the first record") +
                                      kFileRightLines + capabilityLine(root, "first layer") + kSecondLayerLines +
                                      capabilityLine(root, "second layer") + refusedCallLines("confined") +
                                      kOwnLines + "published: all three\n");
    probe.expectUntouchedAndPublished();
}

INSTANTIATE_TEST_SUITE_P(Accounts, Probe, testing::Values(Account{"Root", true}, Account{"OrdinaryAccount", false}),
                         caseName);

// Landlock on its own, without the filter that refuses most of it first:
// programs, signals to processes outside, abstract sockets outside and TCP.
TEST(Confinement, LandlockAloneRefusesWhatTheFilterRefusesToo) {
    if (kernelLandlockAbi() < kProgramsAbi) GTEST_SKIP() << "this kernel's Landlock is older than the ABI probed";
    ProbeArea probe;
    ProgramResult run = runProgram(BRENNIK_PROBE_BINARY, {"--without-filter", probe.area.path}, probe.board.dir.path);
    EXPECT_EQ(run.status, 0) << run.standardError;
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(run.standardOutput, kFileRightLines + capabilityLine(root, "first layer") + kLandlockAloneLines +
                                      kSecondLayerLines + capabilityLine(root, "second layer") + kOwnLines +
                                      "published: all three\n");
    probe.expectUntouchedAndPublished();
}

// A place whose rule cannot be made is given up, not the confinement: its
// bulletin is not written, and the rest of the run is as confined as ever.
TEST(Confinement, APlaceThatTakesNoRuleIsRefusedAndTheRestStaysConfined) {
    if (kernelLandlockAbi() < kProgramsAbi) GTEST_SKIP() << "this kernel's Landlock is older than the ABI probed";
    SKIP_WITHOUT_STRACE("make a rule fail");
    ProbeArea probe;
    // The first rule is the board's, the second the plain bulletin's directory.
    ProgramResult run = runProgram("/usr/bin/strace",
                                   {"-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                                    "inject=landlock_add_rule:error=EINVAL:when=2", BRENNIK_PROBE_BINARY,
                                    probe.area.path},
                                   probe.board.dir.path);
    SKIP_IF_STRACE_REFUSED(run);
    EXPECT_EQ(run.status, 0) << run.standardError;
    std::string rights = kFileRightLines;
    // No rule for the bulletins' directory: nothing may be made there at all.
    std::string moved = "move a board file into a bulletin directory: ";
    rights.replace(rights.find(moved) + moved.size(), 5, "EACCES");
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(run.standardOutput, refusedCallLines("at start") + refusedCallLines("at the first record") + rights +
                                      capabilityLine(root, "first layer") + kSecondLayerLines +
                                      capabilityLine(root, "second layer") + "Open error on " +
                                      probe.area.file("bullets/top.ASC") + ".\n" + refusedCallLines("confined") +
                                      kOwnLines + "published: not all\n");
    EXPECT_NE(run.standardError.find("brennik: " + probe.area.file("bullets/top.ASC") +
                                     ": the run cannot be confined to this place\r\n"),
              std::string::npos)
        << run.standardError;
    probe.expectUntouchedAndPublished(false);
}

// ---- brennik itself ------------------------------------------------------------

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
    // The ABI the run uses, of the kernel's.
    std::string expected = "confined: ";
    expected += abi >= 1 ? "Landlock ABI " + std::to_string(std::min(abi, kProgramsAbi)) + " of " + std::to_string(abi)
                         : "no Landlock";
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
    auto installFilter = [=] {
        scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
        bool built = filter != nullptr;
        for (const char* call : {"landlock_create_ruleset", "landlock_add_rule", "landlock_restrict_self"})
            built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(landlockError)),
                                                ::seccomp_syscall_resolve_name(call), 0) == 0;
        if (seccompRefused)
            built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 0) == 0;
        return built && ::seccomp_load(filter) == 0;
    };
    pid_t child = startProgram({.program = BRENNIK_BINARY_FOR_TESTS,
                                .arguments = arguments,
                                .directory = board.dir.path,
                                .outputFile = streams.file("out"),
                                .errorFile = streams.file("err"),
                                .prepare = installFilter});
    ProgramResult result;
    result.status = waitForExit(child);
    result.standardOutput = readFile(streams.file("out"));
    result.standardError = readFile(streams.file("err"));
    return result;
}

struct WithoutCase : NamedCase {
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
    caseName);

// A filter the kernel will not load (as a service manager's own filter may
// refuse seccomp): the run still sets no new privileges, applies both
// Landlock layers and publishes as ever, and --version tells that there is
// no filter.
TEST(Confinement, AFilterThatCannotBeLoadedLeavesTheRestOfTheConfinement) {
    if (kernelLandlockAbi() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    SKIP_WITHOUT_STRACE("count the layers");
    Board board;
    TempDir traces;
    ProgramResult run = runUnderStrace(board.dir.path, {"-o", traces.file("trace"), "-e",
                                                        "trace=prctl,landlock_restrict_self,seccomp", "-e",
                                                        "inject=seccomp:error=EINVAL"});
    SKIP_IF_STRACE_REFUSED(run);
    EXPECT_EQ(run.status, 0) << run.standardOutput;
    EXPECT_EQ(readFile(board.file("BULLET01.ANS")), expectedAnsi(smallBoardBulletin()));
    std::string trace = readFile(traces.file("trace"));
    int noNewPrivileges = 0, layers = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        bool done = line.ends_with(" = 0");
        noNewPrivileges += done && line.starts_with("prctl(PR_SET_NO_NEW_PRIVS, 1,");
        layers += done && line.starts_with("landlock_restrict_self(");
    }
    EXPECT_EQ(noNewPrivileges, 1) << trace;
    EXPECT_EQ(layers, 2) << trace;
    ProgramResult version =
        runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", "inject=seccomp:error=EINVAL"}, {"--version"});
    EXPECT_NE(version.standardOutput.find(", no seccomp (seccomp refused: Invalid argument)"), std::string::npos)
        << version.standardOutput;
}

// The first Landlock ABIs, as an older kernel reports them: the run takes the
// rights they know and leaves the rest, and publishes the same bulletins.
TEST(Confinement, AnOlderLandlockIsUsedForWhatItOffers) {
    int kernel = kernelLandlockAbi();
    if (kernel < 2) GTEST_SKIP() << "this kernel's Landlock has no older ABI to try";
    SKIP_WITHOUT_STRACE("report an older ABI");
    for (int abi = 1; abi < kernel && abi <= kProgramsAbi; ++abi) {
        Board board;
        std::string inject = "inject=landlock_create_ruleset:retval=" + std::to_string(abi) + ":when=1";
        ProgramResult run = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", inject});
        SKIP_IF_STRACE_REFUSED(run);
        EXPECT_EQ(run.status, 0) << abi << ": " << run.standardOutput;
        EXPECT_EQ(readFile(board.file("BULLET01.ANS")), expectedAnsi(smallBoardBulletin())) << abi;
        ProgramResult version = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", inject}, {"--version"});
        std::string shown = std::to_string(abi);
        EXPECT_NE(version.standardOutput.find("confined: Landlock ABI " + shown + " of " + shown + ", seccomp"),
                  std::string::npos)
            << version.standardOutput;
    }
}

// What a confinement that cannot be had gives: where the kernel offers
// Landlock and a layer cannot be applied, or the capabilities cannot be
// given up, the run ends before it writes anything more; where the host
// refuses (no Landlock, one turned off, a filter of the service manager's),
// the run goes on as on a kernel without it. Never a run of status 0 that
// believes itself confined and is not.
struct ConfinementFault : NamedCase {
    std::string call, injection;  // what fails, as strace injects it
    int status;
    std::string standardOutput;
    std::string console;  // the cause's line, "" for none
    int layers;           // the Landlock layers applied
    std::vector<std::string> newBulletins;
    std::vector<std::string> files;
};

const std::vector<std::string> kBoardAfterARun = {"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                                  "USER.DAT"};
const std::string kCannotConfine = "Error: Cannot confine this run.\n";

class ConfinementFaults : public testing::TestWithParam<ConfinementFault> {};

TEST_P(ConfinementFaults, NeverLeaveARunThatGoesOnUnconfined) {
    const ConfinementFault& c = GetParam();
    if (kernelLandlockAbi() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    SKIP_WITHOUT_STRACE("make a call fail");
    if (c.call == "capset" && ::geteuid() != 0) GTEST_SKIP() << "only a run of root gives capabilities up";
    Board board;
    for (const std::string& name : kRenderings) writeFile(board.file(name), "old");
    TempDir traces;
    ProgramResult run = runUnderStrace(board.dir.path, {"-o", traces.file("trace"), "-e",
                                                        "trace=landlock_restrict_self," + c.call, "-e",
                                                        "inject=" + c.call + ":" + c.injection});
    SKIP_IF_STRACE_REFUSED(run);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.standardOutput, c.standardOutput);
    if (!c.console.empty()) {
        EXPECT_NE(run.standardError.find(c.console), std::string::npos) << run.standardError;
    }
    int layers = 0;
    std::istringstream trace(readFile(traces.file("trace")));
    for (std::string line; std::getline(trace, line);)
        layers += line.rfind("landlock_restrict_self(", 0) == 0 && line.substr(line.rfind(" = ")) == " = 0";
    EXPECT_EQ(layers, c.layers);
    Bulletins reference = Bulletins::ofARun(smallBoard());
    for (const std::string& name : kRenderings) {
        bool renewed = std::find(c.newBulletins.begin(), c.newBulletins.end(), name) != c.newBulletins.end();
        EXPECT_EQ(readFile(board.file(name)), renewed ? reference[name] : "old") << name;
    }
    EXPECT_EQ(board.files(), c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Injected, ConfinementFaults,
    testing::Values(
        // The second layer's one rule, for the outputs' directory, the board
        // (after the first layer's, and a build's own rules: a sanitized
        // one's for /proc, a coverage build's for its counters).
        ConfinementFault{"TheOutputsRule", "landlock_add_rule",
                         "error=EINVAL:when=" + std::to_string(2 + int{kSanitized} + int{kCoverage}), 1,
                         "Open error on BULLET01.ASC.\nOpen error on BULLET01.ANS.\nOpen error on BULLET01.BBS.\n",
                         "brennik: BULLET01.ASC: the run cannot be confined to this place\r\n", 2, {},
                         kBoardAfterARun},
        ConfinementFault{"TheBoardsRule", "landlock_add_rule", "error=EINVAL:when=1", 1, kCannotConfine,
                         "brennik: Landlock: Invalid argument\r\n", 0, {}, kBoardAfterARun},
        ConfinementFault{"TheRuleset", "landlock_create_ruleset", "error=ENOMEM:when=2", 1, kCannotConfine,
                         "brennik: Landlock: Cannot allocate memory\r\n", 0, {}, kBoardAfterARun},
        ConfinementFault{"TheFirstLayer", "landlock_restrict_self", "error=EINVAL:when=1", 1, kCannotConfine,
                         "brennik: Landlock: Invalid argument\r\n", 0, {}, kBoardAfterARun},
        // The index files' names are gone by the second layer.
        ConfinementFault{"TheSecondRuleset", "landlock_create_ruleset", "error=EMFILE:when=3", 1, kCannotConfine,
                         "brennik: Landlock: Too many open files\r\n", 1, {}, kBoardAfterARun},
        ConfinementFault{"TheSecondLayer", "landlock_restrict_self", "error=E2BIG:when=2", 1, kCannotConfine,
                         "brennik: Landlock: Argument list too long\r\n", 1, {}, kBoardAfterARun},
        // Given up right after the first layer, before the first record.
        ConfinementFault{"TheCapabilities", "capset", "error=EINVAL", 1, kCannotConfine,
                         "brennik: capabilities: Invalid argument\r\n", 1, {}, kBoardAfterARun},
        ConfinementFault{"ALandlockTheHostRefuses", "landlock_create_ruleset", "error=EPERM:when=2", 0, "", "", 0,
                         kRenderings, kBoardAfterARun},
        ConfinementFault{"ALandlockTurnedOff", "landlock_restrict_self", "error=EOPNOTSUPP:when=1", 0, "", "", 0,
                         kRenderings, kBoardAfterARun},
        ConfinementFault{"ASecondLayerTheHostRefuses", "landlock_restrict_self", "error=ENOSYS:when=2", 0, "", "",
                         1, kRenderings, kBoardAfterARun},
        ConfinementFault{"CapabilitiesTheHostKeeps", "capset", "error=EPERM", 0, "", "", 2, kRenderings,
                         kBoardAfterARun}),
    caseName);

// The first layer's rules are the board's, then those of the outputs'
// directories besides it in the order of the run's files: the history's,
// the three bulletins', the JSON file's. A JSON file whose directory takes
// no rule is given up alone, as a bulletin's is; a history's ends the run
// before anything is written, since the run could not record what it counts.
struct RefusedPlaceCase : NamedCase {
    std::string control;
    int rule;  // the one that fails, as strace counts them
    std::string standardOutput, console;
    bool published;  // the bulletins
    std::vector<std::string> files;
};

class RefusedPlaces : public testing::TestWithParam<RefusedPlaceCase> {};

TEST_P(RefusedPlaces, GiveUpTheirFileAndNeverRunUnconfined) {
    const RefusedPlaceCase& c = GetParam();
    if (kernelLandlockAbi() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    SKIP_WITHOUT_STRACE("make a rule fail");
    Board board(smallBoard(), c.control);
    for (const std::string& name : kRenderings) writeFile(board.file(name), "old");
    // The JSON file and the history each in a directory of its own, the
    // history through the running user's link.
    ASSERT_EQ(::mkdir(board.file("out").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(board.file("kept").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("kept/BRENNIK.HST", board.file("BRENNIK.HST").c_str()), 0);
    const std::string history = "a history that is never read";
    writeFile(board.file("kept/BRENNIK.HST"), history);
    ProgramResult run = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e",
                                                        "inject=landlock_add_rule:error=EINVAL:when=" +
                                                            std::to_string(c.rule)});
    SKIP_IF_STRACE_REFUSED(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, c.standardOutput);
    EXPECT_NE(run.standardError.find(c.console), std::string::npos) << run.standardError;
    Bulletins reference = Bulletins::ofARun(smallBoard());
    for (const std::string& name : kRenderings)
        EXPECT_EQ(readFile(board.file(name)), c.published ? reference[name] : "old") << name;
    EXPECT_EQ(readFile(board.file("kept/BRENNIK.HST")), history);
    EXPECT_EQ(board.files(), c.files);
    EXPECT_EQ(listDirectory(board.file("out")), std::vector<std::string>{});
}

const std::vector<std::string> kBoardWithItsPlaces = {"BRENNIK.CTL",  "BRENNIK.HST", "BULLET01.ANS", "BULLET01.ASC",
                                                      "BULLET01.BBS", "USER.DAT",    "kept",         "out"};

INSTANTIATE_TEST_SUITE_P(
    Injected, RefusedPlaces,
    testing::Values(RefusedPlaceCase{"TheJsonFilesPlace", "JSON out/top.json\n", 2, "Open error on out/top.json.\n",
                                     "\r\nbrennik: out/top.json: the run cannot be confined to this place\r\nDone.\r\n",
                                     true, kBoardWithItsPlaces},
                    RefusedPlaceCase{"ThePagesPlace", "PAGE out/top.html\n", 2, "Open error on out/top.html.\n",
                                     "\r\nbrennik: out/top.html: the run cannot be confined to this place\r\nDone.\r\n",
                                     true, kBoardWithItsPlaces},
                    RefusedPlaceCase{"TheHistorysPlace", "PERIOD MONTH\n", 2, kCannotConfine,
                                     "\r\nbrennik: Landlock: Invalid argument\r\n", false, kBoardWithItsPlaces},
                    RefusedPlaceCase{"TheHistorysPlaceBeforeTheJsonFiles", "PERIOD MONTH\nJSON out/top.json\n", 2,
                                     kCannotConfine, "\r\nbrennik: Landlock: Invalid argument\r\n", false,
                                     kBoardWithItsPlaces}),
    caseName);

}  // namespace
}  // namespace brennik::test
