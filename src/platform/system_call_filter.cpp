// SPDX-License-Identifier: MIT
// The run's system-call filter, from its first instruction: through
// libseccomp, the calls a run never makes, and a second filter of the
// kernel's own form for the calls it makes only on itself, which libseccomp
// cannot say in one rule. What the kernel refuses is left out without a
// word, and kept for --version to tell.

#include "platform/confinement.hpp"

#include <asm/termbits.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/fsverity.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_call_filter.hpp"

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

FilterOutcome outcome;

}  // namespace

const FilterOutcome& systemCallFilterOutcome() { return outcome; }

void installSystemCallFilter() {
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
        if (kSanitizedBuild && std::string_view(call.name) == "ptrace") continue;
        built = built && addRefusal(filter, call, self);
    }
    int loaded = built ? ::seccomp_load(filter) : 0;
    ::seccomp_release(filter);  // takes a null one too
    if (built && loaded == 0 && !loadGuardFilter(static_cast<std::uint32_t>(self))) loaded = -errno;
    outcome.loaded = built && loaded == 0;
    outcome.error = loaded;
}

}  // namespace brennik
