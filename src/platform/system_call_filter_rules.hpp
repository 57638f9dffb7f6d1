// SPDX-License-Identifier: MIT
#pragma once

// The rules of the run's system-call filter, in one table: the calls a run
// never makes, and those it makes only on itself. The filter's maker reads
// this table when the programs are built and writes the kernel's own form
// of it, which the run loads as it starts (system_call_filter.cpp).

#include <asm/termbits.h>
#include <linux/fs.h>
#include <linux/fsverity.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace brennik {

// When a call is refused (EPERM): always, or only in some of its uses. An
// argument that names a process or a descriptor is tested as 32 bits, as the
// kernel reads it; a signal's process as all 64.
enum class Refused {
    Always,
    ToOtherProcesses,   // its first argument is any number but the run's own process
    ByPath,             // its second argument names a path (null means the descriptor itself)
    AsRequest,          // an ioctl with the request given (32 bits, as the kernel takes it)
    OnOtherProcesses,   // the argument given is neither 0 (the caller) nor the run's own process
    OnOtherProcessesAs, // the same, or the call's first argument does not say "a process" (which)
    OnStandardStream,   // the argument given is a descriptor from 0 to 2
};

struct FilterRule {
    std::string_view call;
    Refused when = Refused::Always;
    std::uint32_t value = 0;  // AsRequest: the request; OnOtherProcessesAs: what says "a process"
    unsigned argument = 0;    // OnOtherProcesses, OnOtherProcessesAs, OnStandardStream: which is tested
};

constexpr std::uint32_t kIoprioWhoProcess = 1;

constexpr FilterRule kFilterRules[] = {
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
    // only on its own new bulletins' descriptors.
    {"chmod"}, {"fchmodat"}, {"fchmodat2"}, {"chown"}, {"lchown"}, {"fchownat"}, {"setxattr"},
    {"lsetxattr"}, {"removexattr"}, {"lremovexattr"}, {"setxattrat"}, {"removexattrat"},
    {"file_setattr"}, {"utime"}, {"utimes"}, {"futimesat"}, {"utimensat", Refused::ByPath},
    // The mode, owner, attributes, times and size of the standard streams,
    // which are often the host's /dev/null or the SysOp's terminal and never
    // the run's to change.
    {"fchmod", Refused::OnStandardStream}, {"fchown", Refused::OnStandardStream},
    {"fsetxattr", Refused::OnStandardStream}, {"fremovexattr", Refused::OnStandardStream},
    {"utimensat", Refused::OnStandardStream}, {"ftruncate", Refused::OnStandardStream},
    {"fallocate", Refused::OnStandardStream},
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
    // The limits, scheduling, priority and memory of other processes.
    {"prlimit64", Refused::OnOtherProcesses}, {"sched_setattr", Refused::OnOtherProcesses},
    {"sched_setscheduler", Refused::OnOtherProcesses}, {"sched_setparam", Refused::OnOtherProcesses},
    {"sched_setaffinity", Refused::OnOtherProcesses}, {"migrate_pages", Refused::OnOtherProcesses},
    {"move_pages", Refused::OnOtherProcesses},
    {"setpriority", Refused::OnOtherProcessesAs, PRIO_PROCESS, 1},
    {"ioprio_set", Refused::OnOtherProcessesAs, kIoprioWhoProcess, 1},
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

// LeakSanitizer stops the world with ptrace at the end of a run: a
// sanitized build leaves it out.
constexpr std::string_view kLeftToTheSanitizer = "ptrace";

// Calls younger than the libseccomp a build may take, by their numbers, which
// on these architectures are those of the kernel's common table.
using LateCall = std::pair<std::string_view, int>;
#if (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__)
constexpr std::array<LateCall, 5> kLateCalls = {
    {{"fchmodat2", 452}, {"setxattrat", 463}, {"removexattrat", 466}, {"open_tree_attr", 467}, {"file_setattr", 469}}};
#else
constexpr std::array<LateCall, 0> kLateCalls = {};
#endif

}  // namespace brennik
