// SPDX-License-Identifier: MIT
// The run's confinement: a seccomp filter through libseccomp from the first
// moment, Landlock, the kernel's own file-system sandbox that binds root too,
// once the run knows every file it needs, narrowed again once every file it
// writes is open, and then the capabilities it no longer needs given up.
// What the kernel or the service manager refuses is left out without a word:
// the run goes on as it would have without it. What the kernel offers and
// still cannot be applied stops the run, since a run that believes itself
// confined and is not is worse than one that says so. What was applied is
// kept here, for --version to tell.

#include "platform/confinement.hpp"

#include <fcntl.h>
#include <asm/termbits.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/fsverity.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/resource.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace brennik {

namespace {

// ---- The system-call filter --------------------------------------------------

// When a call is refused: always, or only in some of its uses.
enum class Refused {
    Always,
    ToOtherProcesses,  // its first argument is a process other than the run itself
    ByPath,            // its second argument names a path (null means the descriptor itself)
    AsRequest,         // an ioctl with the request given
};

struct RefusedCall {
    const char* name;
    Refused when = Refused::Always;
    std::uint64_t request = 0;
};

constexpr RefusedCall kRefusedCalls[] = {
    // Other programs, the network, and other processes' memory and files.
    {"execve"}, {"execveat"}, {"socket"}, {"socketpair"}, {"ptrace"}, {"process_vm_readv"},
    {"process_vm_writev"}, {"pidfd_getfd"}, {"process_madvise"},
    // Signals, but for those the run sends itself (its handler raises the
    // signal that ended it again).
    {"kill", Refused::ToOtherProcesses}, {"tkill", Refused::ToOtherProcesses},
    {"tgkill", Refused::ToOtherProcesses}, {"rt_sigqueueinfo", Refused::ToOtherProcesses},
    {"rt_tgsigqueueinfo", Refused::ToOtherProcesses}, {"pidfd_send_signal"},
    // A file's mode, owner, attributes and times by its name: Landlock
    // governs opening and making files, not these, and the run sets them
    // only on its own new bulletins' descriptors (fchmod, fchown, fsetxattr,
    // fremovexattr, futimens stay).
    {"chmod"}, {"fchmodat"}, {"fchmodat2"}, {"chown"}, {"lchown"}, {"fchownat"}, {"setxattr"},
    {"lsetxattr"}, {"removexattr"}, {"lremovexattr"}, {"setxattrat"}, {"removexattrat"},
    {"file_setattr"}, {"utime"}, {"utimes"}, {"futimesat"}, {"utimensat", Refused::ByPath},
    // Typing into the terminal of whoever started the run, the Linux
    // console's own controls, and the terminal's settings: the run only
    // writes to its console.
    {"ioctl", Refused::AsRequest, TIOCSTI}, {"ioctl", Refused::AsRequest, TIOCLINUX},
    {"ioctl", Refused::AsRequest, TCSETS}, {"ioctl", Refused::AsRequest, TCSETSW},
    {"ioctl", Refused::AsRequest, TCSETSF}, {"ioctl", Refused::AsRequest, TCSETS2},
    {"ioctl", Refused::AsRequest, TCSETSW2}, {"ioctl", Refused::AsRequest, TCSETSF2},
    {"ioctl", Refused::AsRequest, TCSETA}, {"ioctl", Refused::AsRequest, TCSETAW},
    {"ioctl", Refused::AsRequest, TCSETAF}, {"ioctl", Refused::AsRequest, TIOCSWINSZ},
    {"ioctl", Refused::AsRequest, TIOCSETD}, {"ioctl", Refused::AsRequest, TIOCSPGRP},
    {"ioctl", Refused::AsRequest, TIOCSCTTY}, {"ioctl", Refused::AsRequest, TIOCCONS},
    {"ioctl", Refused::AsRequest, TCXONC},
    // A file's flags and attributes through a descriptor it holds: USER.DAT
    // made append-only or immutable, a file system's label.
    {"ioctl", Refused::AsRequest, FS_IOC_SETFLAGS}, {"ioctl", Refused::AsRequest, FS_IOC32_SETFLAGS},
    {"ioctl", Refused::AsRequest, FS_IOC_SETVERSION}, {"ioctl", Refused::AsRequest, FS_IOC32_SETVERSION},
    {"ioctl", Refused::AsRequest, FS_IOC_FSSETXATTR}, {"ioctl", Refused::AsRequest, FS_IOC_SETFSLABEL},
    {"ioctl", Refused::AsRequest, FS_IOC_ENABLE_VERITY},
    // The host itself.
    {"mount"}, {"umount2"}, {"pivot_root"}, {"chroot"}, {"unshare"}, {"setns"}, {"fsopen"},
    {"fsconfig"}, {"fsmount"}, {"fspick"}, {"move_mount"}, {"open_tree"}, {"open_tree_attr"},
    {"mount_setattr"}, {"init_module"}, {"finit_module"}, {"delete_module"}, {"kexec_load"},
    {"kexec_file_load"}, {"reboot"}, {"syslog"}, {"iopl"}, {"ioperm"}, {"settimeofday"},
    {"clock_settime"}, {"clock_adjtime"}, {"adjtimex"}, {"sethostname"}, {"setdomainname"},
    {"swapon"}, {"swapoff"}, {"acct"}, {"quotactl"}, {"quotactl_fd"}, {"vhangup"},
    {"open_by_handle_at"},
    // The kernel's other ways in, which a run never needs.
    {"bpf"}, {"perf_event_open"}, {"userfaultfd"}, {"add_key"}, {"request_key"}, {"keyctl"},
    {"io_uring_setup"}, {"io_uring_enter"}, {"io_uring_register"},
};

// Calls younger than the libseccomp a build may take, by their numbers, which
// on these architectures are those of the kernel's common table.
using LateCall = std::pair<std::string_view, int>;
#if (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__)
constexpr std::array<LateCall, 5> kLateCalls = {
    {{"fchmodat2", 452}, {"setxattrat", 463}, {"removexattrat", 466}, {"open_tree_attr", 467}, {"file_setattr", 469}}};
#else
constexpr std::array<LateCall, 0> kLateCalls = {};
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The call's number here; __NR_SCMP_ERROR where this architecture has no
// such call at all.
int callNumber(const char* name) {
    int number = ::seccomp_syscall_resolve_name(name);
    if (number != __NR_SCMP_ERROR) return number;
    for (const auto& [late, lateNumber] : kLateCalls)
        if (late == name) return lateNumber;
    return __NR_SCMP_ERROR;
}

bool addRefusal(scmp_filter_ctx filter, const RefusedCall& call, scmp_datum_t self) {
    int number = callNumber(call.name);
    if (number == __NR_SCMP_ERROR) return true;  // not a call of this architecture
    const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
    switch (call.when) {
        case Refused::Always: return ::seccomp_rule_add(filter, refuse, number, 0) == 0;
        case Refused::ToOtherProcesses: {
            // A full 64-bit comparison: a number with high bits set that the
            // kernel would read as the run's own is refused with the rest.
            scmp_arg_cmp other{0, SCMP_CMP_NE, self, 0};
            return ::seccomp_rule_add_array(filter, refuse, number, 1, &other) == 0;
        }
        case Refused::ByPath: {
            scmp_arg_cmp path{1, SCMP_CMP_NE, 0, 0};
            return ::seccomp_rule_add_array(filter, refuse, number, 1, &path) == 0;
        }
        case Refused::AsRequest: {
            // The kernel takes an ioctl's request as 32 bits: so does the test.
            scmp_arg_cmp request{1, SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, call.request};
            return ::seccomp_rule_add_array(filter, refuse, number, 1, &request) == 0;
        }
    }
    return false;
}

// ---- The second filter -------------------------------------------------------

// Calls whose argument must be one of two values, or a range, which
// libseccomp cannot say in one rule: a second filter of the kernel's own
// form, stacked on the first. The kernel takes the strictest answer of all
// the filters, so it only refuses more.
enum class Guard {
    OwnProcess,       // the argument is 0 or the run's own process
    OwnProcessAs,     // the same, and the call's first argument says "a process"
    NotStandardStream,  // the argument is no descriptor from 0 to 2
};

struct GuardedCall {
    const char* name;
    Guard guard;
    unsigned argument = 0;
    std::uint32_t which = 0;  // OwnProcessAs: what the first argument must be
};

// The limits, scheduling, priority and memory of other processes; and the
// mode, owner, attributes, times and size of the standard streams, which are
// often the host's /dev/null or the SysOp's terminal and never the run's to
// change.
constexpr std::uint32_t kIoprioWhoProcess = 1;
constexpr GuardedCall kGuardedCalls[] = {
    {"prlimit64", Guard::OwnProcess, 0},
    {"sched_setattr", Guard::OwnProcess, 0},
    {"sched_setscheduler", Guard::OwnProcess, 0},
    {"sched_setparam", Guard::OwnProcess, 0},
    {"sched_setaffinity", Guard::OwnProcess, 0},
    {"migrate_pages", Guard::OwnProcess, 0},
    {"move_pages", Guard::OwnProcess, 0},
    {"setpriority", Guard::OwnProcessAs, 1, PRIO_PROCESS},
    {"ioprio_set", Guard::OwnProcessAs, 1, kIoprioWhoProcess},
    {"fchmod", Guard::NotStandardStream, 0},
    {"fchown", Guard::NotStandardStream, 0},
    {"fsetxattr", Guard::NotStandardStream, 0},
    {"fremovexattr", Guard::NotStandardStream, 0},
    {"utimensat", Guard::NotStandardStream, 0},
    {"ftruncate", Guard::NotStandardStream, 0},
    {"fallocate", Guard::NotStandardStream, 0},
};

// Where an argument's low 32 bits lie in the kernel's record of a call: the
// kernel reads a process or a descriptor as 32 bits, and so does the test.
constexpr std::uint32_t argumentLow(unsigned argument) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * argument +
                                      (std::endian::native == std::endian::big ? 4 : 0));
}

constexpr sock_filter statement(std::uint16_t code, std::uint32_t k) { return {code, 0, 0, k}; }
constexpr sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no) {
    return {code, yes, no, k};
}

constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);

// The filter's body for one call, which ends in an answer either way.
std::vector<sock_filter> guardBody(const GuardedCall& call, std::uint32_t self) {
    const std::uint16_t load = BPF_LD | BPF_W | BPF_ABS;
    const std::uint16_t equal = BPF_JMP | BPF_JEQ | BPF_K;
    std::vector<sock_filter> body;
    switch (call.guard) {
        case Guard::OwnProcessAs:
            body.push_back(statement(load, argumentLow(0)));
            body.push_back(jump(equal, call.which, 0, 3));  // else: refused
            [[fallthrough]];
        case Guard::OwnProcess:
            body.push_back(statement(load, argumentLow(call.argument)));
            body.push_back(jump(equal, 0, 2, 0));
            body.push_back(jump(equal, self, 1, 0));
            break;
        case Guard::NotStandardStream:
            body.push_back(statement(load, argumentLow(call.argument)));
            body.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, 3, 1, 0));
            break;
    }
    body.push_back(statement(BPF_RET | BPF_K, kRefuse));
    body.push_back(statement(BPF_RET | BPF_K, kAllow));
    return body;
}

// The whole second filter: calls of another architecture, or of x32, are
// the first filter's to answer (it ends the run at once).
std::vector<sock_filter> guardFilter(std::uint32_t self) {
    const std::uint16_t load = BPF_LD | BPF_W | BPF_ABS;
    std::vector<sock_filter> program = {
        statement(load, offsetof(seccomp_data, arch)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, ::seccomp_arch_native(), 1, 0),
        statement(BPF_RET | BPF_K, kAllow),
        statement(load, offsetof(seccomp_data, nr)),
    };
    for (const GuardedCall& call : kGuardedCalls) {
        int number = ::seccomp_syscall_resolve_name(call.name);
        if (number < 0) continue;  // not a call of this architecture
        std::vector<sock_filter> body = guardBody(call, self);
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 0,
                               static_cast<std::uint8_t>(body.size())));
        program.insert(program.end(), body.begin(), body.end());
    }
    program.push_back(statement(BPF_RET | BPF_K, kAllow));
    return program;
}

// Loads the second filter; errno holds why when it cannot be.
bool loadGuardFilter(std::uint32_t self) {
    std::vector<sock_filter> program = guardFilter(self);
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

// ---- Landlock ----------------------------------------------------------------

// The rights and scopes of later Landlock ABIs, which the system's headers
// may not know.
constexpr std::uint64_t kTruncate = 1ull << 14;  // ABI 3
constexpr std::uint64_t kIoctlDev = 1ull << 15;  // ABI 5
constexpr std::uint64_t kBindTcp = 1ull << 0;    // ABI 4, network
constexpr std::uint64_t kConnectTcp = 1ull << 1;
constexpr std::uint64_t kScopeAbstractSocket = 1ull << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ull << 1;

// The newest ABI whose rights and scopes the run asks for. ABI 7 and 8 add
// only ways of logging and applying a ruleset; ABI 9's pathname sockets
// are refused with every socket by the filter.
constexpr int kNewestAbi = 6;

// The ruleset's attribute as ABI 6 and later take it; earlier ABIs take its
// first field (ABI 1 to 3) or its first two (ABI 4 and 5) alone.
struct RulesetAttribute {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
    std::uint64_t scoped = 0;
};

constexpr std::uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr std::uint64_t kWrite = LANDLOCK_ACCESS_FS_WRITE_FILE;
constexpr std::uint64_t kList = LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t kMake = LANDLOCK_ACCESS_FS_MAKE_REG;
constexpr std::uint64_t kRemove = LANDLOCK_ACCESS_FS_REMOVE_FILE;

// What was found and done, for --version: the errors kept, the words made
// only when asked.
struct State {
    bool seccomp = false;
    int seccompError = 0;  // what loading the filter gave; 0: it was never built
    int landlockAbi = -1;  // the kernel's; -1: not asked yet
    int landlockError = 0;
    int layers = 0;
    bool landlockRefused = false;  // by the host: no later layer is tried either
};

State applied;

int kernelLandlockAbi() {
    State& s = applied;
    if (s.landlockAbi >= 0) return s.landlockAbi;
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    s.landlockError = abi < 1 ? errno : 0;
    s.landlockAbi = abi < 1 ? 0 : static_cast<int>(abi);
    return s.landlockAbi;
}

// The ABI the run uses: the kernel's, as far as this program knows it.
int usedLandlockAbi() { return std::min(kernelLandlockAbi(), kNewestAbi); }

// A refusal of the kernel (no Landlock, or one turned off) or of the service
// manager's own filter: the run goes on without, as on a kernel without it.
// Anything else is a fault of the moment or of the place, and never a
// reason to run unconfined.
bool refusedByHost(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == EPERM; }

std::string landlockReason(int error) {
    if (error == ENOSYS) return "the kernel has no Landlock";
    if (error == EOPNOTSUPP) return "Landlock is turned off in this kernel";
    return std::string("Landlock refused: ") + std::strerror(error);
}

std::string seccompReason(int error) {
    if (error == 0) return "libseccomp could not build the filter";
    return std::string("seccomp refused: ") + std::strerror(-error);
}

// Every file-system right the ABI knows.
std::uint64_t handledFs(int abi) {
    std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1
    if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) rights |= kTruncate;
    if (abi >= 5) rights |= kIoctlDev;
    return rights;
}

// A ruleset that handles the rights given, of those the ABI knows; errno
// holds why when none could be made.
File createRuleset(RulesetAttribute attribute, int abi) {
    std::size_t size = sizeof attribute.handledFs;
    if (abi >= 4) size += sizeof attribute.handledNet;
    if (abi >= 6) size += sizeof attribute.scoped;
    return File(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attribute, size, 0)));
}

// Allows the rights beneath an object; errno holds why when it cannot.
bool allow(const File& ruleset, int object, std::uint64_t rights) {
    landlock_path_beneath_attr beneath {};
    beneath.allowed_access = rights;
    beneath.parent_fd = object;
    return ::syscall(SYS_landlock_add_rule, ruleset.fd, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
}

// The same for a directory named by its path.
[[maybe_unused]] bool allowDirectory(const File& ruleset, const char* path, std::uint64_t rights) {
    File directory(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory.isOpen() && allow(ruleset, directory.fd, rights);
}

// What a build with its own needs at the end of a run may still do: the
// sanitizers read the process's maps, a coverage build writes its counters.
bool allowBuildsOwn(const File& ruleset, std::uint64_t known, bool making) {
    bool granted = true;
    if (kSanitized) granted = allowDirectory(ruleset, "/proc", (kRead | kList) & known);
#ifdef BRENNIK_COVERAGE_DIRECTORY
    std::uint64_t counters = kRead | kWrite | kTruncate | (making ? kMake | kList : 0);
    granted = granted && allowDirectory(ruleset, BRENNIK_COVERAGE_DIRECTORY, counters & known);
#else
    (void)making;
#endif
    return granted;
}

// Applies a layer; errno holds why when it could not be.
bool restrictSelf(const File& ruleset) {
    if (::syscall(SYS_landlock_restrict_self, ruleset.fd, 0) != 0) return false;
    ++applied.layers;
    return true;
}

// A layer's outcome: done, or given up on the host's refusal (true both), or
// a failure that must stop the run (false, errno kept).
bool failedUnlessRefused(int error) {
    if (refusedByHost(error)) return true;
    errno = error;
    return false;
}

// ---- Capabilities ------------------------------------------------------------

constexpr std::uint64_t capability(int number) { return 1ull << number; }

// What the steps after the last layer need (see dropCapabilities).
constexpr std::uint64_t kKeptCapabilities =
    capability(CAP_CHOWN) | capability(CAP_FOWNER) | capability(CAP_DAC_OVERRIDE);

}  // namespace

void installSystemCallFilter() {
    State& s = applied;
    // Landlock needs it too, and a run of root has nothing to gain by exec.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    // The kernel's own error, not libseccomp's ECANCELED, for the report.
    bool built = filter != nullptr && ::seccomp_attr_set(filter, SCMP_FLTATR_API_SYSRAWRC, 1) == 0;
    // A tree rather than a list, where libseccomp offers one: quicker to
    // build, and each call of the run passes a few tests rather than one for
    // every refused call.
    if (built) ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    // Fixed now: the run never forks, and the sanitizers' helper that stops
    // the world at the end of a run signals only the run.
    const auto self = static_cast<scmp_datum_t>(::getpid());
    for (const RefusedCall& call : kRefusedCalls) {
        // LeakSanitizer stops the world with ptrace at the end of a run.
        if (kSanitized && std::string_view(call.name) == "ptrace") continue;
        built = built && addRefusal(filter, call, self);
    }
    int loaded = built ? ::seccomp_load(filter) : 0;
    ::seccomp_release(filter);  // takes a null one too
    if (built && loaded == 0 && !loadGuardFilter(static_cast<std::uint32_t>(self))) loaded = -errno;
    s.seccomp = built && loaded == 0;
    s.seccompError = loaded;
}

FileConfinement confineToDirectories(std::span<const File* const> directories, std::size_t required) {
    FileConfinement outcome;
    outcome.refused.assign(directories.size(), false);
    int abi = usedLandlockAbi();
    if (abi < 1 || applied.landlockRefused) return outcome;
    RulesetAttribute attribute;
    attribute.handledFs = handledFs(abi);
    if (abi >= 4) attribute.handledNet = kBindTcp | kConnectTcp;
    if (abi >= 6) attribute.scoped = kScopeAbstractSocket | kScopeSignal;
    const std::uint64_t known = attribute.handledFs;
    auto fail = [&](int error) {
        outcome.refused.assign(directories.size(), false);
        applied.landlockRefused = refusedByHost(error);
        outcome.failed = !failedUnlessRefused(error);
        outcome.error = outcome.failed ? error : 0;
        return outcome;
    };
    File ruleset = createRuleset(attribute, abi);
    if (!ruleset.isOpen()) return fail(errno);
    // A directory that takes no rule is given up, never the confinement:
    // nothing is named there, and the rest of the run is confined as ever.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        outcome.refused[i] = !allow(ruleset, directories[i]->fd, (kMake | kRemove) & known);
        if (outcome.refused[i] && i < required) return fail(errno);
    }
    if (!allowBuildsOwn(ruleset, known, true) || !restrictSelf(ruleset)) return fail(errno);
    return outcome;
}

bool dropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, sets) != 0) return failedUnlessRefused(errno);
    auto both = [&](std::uint32_t __user_cap_data_struct::*set) {
        return static_cast<std::uint64_t>(sets[0].*set) | static_cast<std::uint64_t>(sets[1].*set) << 32;
    };
    std::uint64_t effective = both(&__user_cap_data_struct::effective);
    // The bounding set first, while CAP_SETPCAP is still effective: without
    // it (an ordinary account) the set cannot be narrowed, and no program can
    // be started to make use of it anyway.
    if ((effective & capability(CAP_SETPCAP)) != 0) {
        for (int number = 0; number < 64; ++number) {
            if ((kKeptCapabilities & capability(number)) != 0) continue;
            if (::prctl(PR_CAPBSET_DROP, number, 0, 0, 0) == 0) continue;
            if (errno == EINVAL) break;  // past the last capability this kernel has
            return failedUnlessRefused(errno);
        }
    }
    std::uint64_t permitted = both(&__user_cap_data_struct::permitted);
    std::uint64_t inheritable = both(&__user_cap_data_struct::inheritable);
    if ((effective | permitted | inheritable) == 0) return true;  // an ordinary account's run
    // Nothing is kept to pass on to a program (none can be started anyway);
    // the ambient set follows the inheritable one down.
    for (int half = 0; half < 2; ++half) {
        std::uint32_t kept = static_cast<std::uint32_t>(kKeptCapabilities >> (32 * half));
        sets[half].effective &= kept;
        sets[half].permitted &= kept;
        sets[half].inheritable = 0;
    }
    if (::syscall(SYS_capset, &header, sets) != 0) return failedUnlessRefused(errno);
    return true;
}

std::string confinementReport() {
    const State& s = applied;
    int abi = kernelLandlockAbi();
    std::string report = abi >= 1 || s.seccomp ? "confined: " : "unconfined: ";
    if (abi >= 1) {
        report += "Landlock ABI " + std::to_string(usedLandlockAbi()) + " of " + std::to_string(abi);
    } else {
        report += "no Landlock (" + landlockReason(s.landlockError) + ")";
    }
    if (s.seccomp) {
        report += ", seccomp";
    } else {
        report += ", no seccomp (" + seccompReason(s.seccompError) + ")";
    }
    return report;
}

}  // namespace brennik
