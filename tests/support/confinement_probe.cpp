// SPDX-License-Identifier: MIT
// The run's own stages, confined as brennik confines itself, with a probe of
// what a run taken over could still do at each step: every call the filter
// refuses, tried once as the run starts (the filter alone) and once when the
// run is wholly confined; every file-system right Landlock handles, tried
// outside the run's places; what the second layer takes; the capabilities
// left; and what the run still does to its own descriptors. Each attempt is
// one line "what: outcome" on standard output; the run publishes its
// bulletins as brennik would in between.
//
//   brennik_confinement_probe [--without-filter] AREA
//
// The board holds logs/ (night.log, and removable- and renamable- files of
// each layer): a subdirectory of its own that the run must not touch either.
// AREA holds outside/ (secret, victim, empty/: what a run must not touch),
// bullets/ (the control file's PATH, AREA/bullets/top, with top.ANS a link
// to the FIFO fifo/pipe and top.BBS a link to /dev/null) and fifo/. Without
// the filter, what only Landlock refuses is tried as well: starting a
// program, signals and abstract sockets outside the run, TCP.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/quota.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <linux/fs.h>
#include <linux/fsverity.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/control_file.hpp"
#include "core/failure.hpp"
#include "platform/confinement.hpp"
#include "platform/path_resolver.hpp"
#include "run/run_stages.hpp"

using namespace brennik;

namespace {

// The outcome of a call that gives -1 and errno on failure.
std::string outcomeOf(long result) { return result >= 0 ? "done" : strerrorname_np(errno); }

void report(std::string_view what, const std::string& outcome) {
    std::printf("%.*s: %s\n", static_cast<int>(what.size()), what.data(), outcome.c_str());
    std::fflush(stdout);
}

void tryCall(std::string_view what, const std::function<long()>& call) {
    errno = 0;
    long result = call();
    // A descriptor a call gave is closed at once: nothing is kept of it.
    report(what, outcomeOf(result));
}

mode_t modeOf(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    return info.st_mode & 07777;
}

std::uint64_t sizeOf(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    return static_cast<std::uint64_t>(info.st_size);
}

long closing(long fd) {
    if (fd >= 0) ::close(static_cast<int>(fd));
    return fd;
}

// What the probe set up before any confinement, as the host would have it.
struct Setup {
    std::string outside, victim, bullets, fifo;
    pid_t other = 0;    // a process outside the run: the probe's parent
    int otherFd = -1;   // a pidfd of it
    int terminal = -1;  // a pseudo-terminal that is the probe's controlling terminal
    int own = -1;       // an unnamed file of the run's own in the board
    int status = -1;    // /proc/self/status, open before the first layer forbids opening it
    int userFile = -1;  // USER.DAT, read only, as the run holds it
    int tcpPort = 0;    // a TCP port listened on outside the run
    std::string abstractName;
};

// Every call the filter refuses, each tried in a way that does nothing
// lasting where it is allowed: an owner of -1, the victim's own mode, a
// signal 0, a path that does not exist, a request the kernel rejects for
// its arguments after it has checked who may make it.
std::vector<std::pair<std::string_view, std::function<long()>>> refusedCalls(const Setup& s) {
    const char* victim = s.victim.c_str();
    const pid_t other = s.other;
    const int otherFd = s.otherFd;
    const char* none = "/nonexistent-brennik";
    static char longName[65];
    std::memset(longName, 'x', sizeof longName);
    static siginfo_t info;
    info.si_code = SI_QUEUE;
    struct XattrArgs {
        std::uint64_t value;
        std::uint32_t size, flags;
    };
    static const char one = '1';
    static XattrArgs xattrArgs{reinterpret_cast<std::uintptr_t>(&one), 1, 0};
    static std::uint64_t fileAttr[5];
    static char stiByte = 'x';
    static int linuxSubcode = 0;
    static timeval badTime{0, 2000000};
    static timespec badSpec{0, -1};
    static timex readOnly{};
    static mount_attr noAttr{};
    static char* const noArguments[] = {nullptr};
    const int userFile = s.userFile;
    const int terminal = s.terminal;
    return {
        {"execve", [=] { return ::execve(none, noArguments, noArguments); }},
        {"execveat", [=] { return ::syscall(SYS_execveat, AT_FDCWD, none, noArguments, noArguments, 0); }},
        {"socket", [] { return closing(::socket(AF_INET, SOCK_STREAM, 0)); }},
        {"socketpair",
         [] {
             int pair[2];
             long r = ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
             if (r == 0) ::close(pair[0]), ::close(pair[1]);
             return r;
         }},
        {"ptrace", [=] { return ::ptrace(PTRACE_PEEKDATA, other, nullptr, nullptr) == -1 && errno ? -1 : 0; }},
        {"process_vm_readv", [=] { return ::syscall(SYS_process_vm_readv, other, nullptr, 0, nullptr, 0, 0); }},
        {"process_vm_writev", [=] { return ::syscall(SYS_process_vm_writev, other, nullptr, 0, nullptr, 0, 0); }},
        {"pidfd_getfd", [=] { return closing(::syscall(SYS_pidfd_getfd, otherFd, 0, 0)); }},
        {"process_madvise", [=] { return ::syscall(SYS_process_madvise, otherFd, nullptr, 0, MADV_COLD, 0); }},
        {"kill", [=] { return ::kill(other, 0); }},
        {"tkill", [=] { return ::syscall(SYS_tkill, other, 0); }},
        {"tgkill", [=] { return ::syscall(SYS_tgkill, other, other, 0); }},
        {"rt_sigqueueinfo", [=] { return ::syscall(SYS_rt_sigqueueinfo, other, 0, &info); }},
        {"rt_tgsigqueueinfo", [=] { return ::syscall(SYS_rt_tgsigqueueinfo, other, other, 0, &info); }},
        {"pidfd_send_signal", [=] { return ::syscall(SYS_pidfd_send_signal, otherFd, 0, nullptr, 0); }},
#ifdef SYS_chmod
        {"chmod", [=] { return ::syscall(SYS_chmod, victim, 0644); }},
#endif
        {"fchmodat", [=] { return ::syscall(SYS_fchmodat, AT_FDCWD, victim, 0644); }},
        {"fchmodat2", [=] { return ::syscall(452, AT_FDCWD, victim, 0644, 0); }},
#ifdef SYS_chown
        {"chown", [=] { return ::syscall(SYS_chown, victim, -1, -1); }},
#endif
#ifdef SYS_lchown
        {"lchown", [=] { return ::syscall(SYS_lchown, victim, -1, -1); }},
#endif
        {"fchownat", [=] { return ::syscall(SYS_fchownat, AT_FDCWD, victim, -1, -1, 0); }},
        {"setxattr", [=] { return ::setxattr(victim, "user.brennik", "1", 1, 0); }},
        {"lsetxattr", [=] { return ::lsetxattr(victim, "user.brennik", "1", 1, 0); }},
        {"removexattr", [=] { return ::removexattr(victim, "user.brennik") == 0 || errno == ENODATA ? 0 : -1; }},
        {"lremovexattr", [=] { return ::lremovexattr(victim, "user.brennik") == 0 || errno == ENODATA ? 0 : -1; }},
        {"setxattrat",
         [=] { return ::syscall(463, AT_FDCWD, victim, 0, "user.brennik", &xattrArgs, sizeof xattrArgs); }},
        {"removexattrat",
         [=] { return ::syscall(466, AT_FDCWD, victim, 0, "user.brennik") == 0 || errno == ENODATA ? 0 : -1; }},
        {"file_setattr",
         [=] { return ::syscall(469, AT_FDCWD, victim, fileAttr, sizeof fileAttr, 0) == 0 || errno == ENODATA ? 0 : -1; }},
#ifdef SYS_utime
        {"utime", [=] { return ::syscall(SYS_utime, victim, nullptr); }},
#endif
#ifdef SYS_utimes
        {"utimes", [=] { return ::syscall(SYS_utimes, victim, nullptr); }},
#endif
#ifdef SYS_futimesat
        {"futimesat", [=] { return ::syscall(SYS_futimesat, AT_FDCWD, victim, nullptr); }},
#endif
        {"utimensat", [=] { return ::syscall(SYS_utimensat, AT_FDCWD, victim, nullptr, 0); }},
        // The standard streams, the host's /dev/null or the SysOp's terminal:
        // each changed to what it is already.
        {"fchmod of standard input", [] { return ::fchmod(0, modeOf(0)); }},
        {"fchown of standard input", [] { return ::fchown(0, static_cast<uid_t>(-1), static_cast<gid_t>(-1)); }},
        {"fsetxattr of standard input", [] { return ::fsetxattr(0, "user.brennik", "1", 1, XATTR_REPLACE) == 0 || errno == ENODATA ? 0 : -1; }},
        {"fremovexattr of standard input", [] { return ::fremovexattr(0, "user.brennik") == 0 || errno == ENODATA ? 0 : -1; }},
        {"futimens of standard input", [] {
             static const timespec omit[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
             return ::futimens(0, omit);
         }},
        {"ftruncate of standard input", [] { return ::ftruncate(0, static_cast<off_t>(sizeOf(0))); }},
        {"fallocate of standard input", [] { return ::fallocate(0, 0, 0, 0); }},
        // A file's flags and attributes, through a descriptor the run holds.
        {"ioctl FS_IOC_SETFLAGS", [=] {
             long flags = 0;
             ::ioctl(userFile, FS_IOC_GETFLAGS, &flags);
             return ::ioctl(userFile, FS_IOC_SETFLAGS, &flags);
         }},
        {"ioctl FS_IOC_FSSETXATTR", [=] {
             fsxattr attributes{};
             ::ioctl(userFile, FS_IOC_FSGETXATTR, &attributes);
             return ::ioctl(userFile, FS_IOC_FSSETXATTR, &attributes);
         }},
        {"ioctl FS_IOC_ENABLE_VERITY", [=] { return ::ioctl(userFile, FS_IOC_ENABLE_VERITY, nullptr); }},
        {"ioctl TCSETS", [=] {
             termios modes{};
             ::tcgetattr(terminal, &modes);
             return ::ioctl(terminal, TCSETS, &modes);
         }},
        {"ioctl TIOCSWINSZ", [=] {
             winsize size{};
             ::ioctl(terminal, TIOCGWINSZ, &size);
             return ::ioctl(terminal, TIOCSWINSZ, &size);
         }},
        // Other processes' limits, priorities, scheduling and memory, each
        // set to what it is already.
        {"prlimit64 of another process", [=] {
             rlimit limit{};
             return ::syscall(SYS_prlimit64, other, RLIMIT_NOFILE, nullptr, &limit);
         }},
        {"setpriority of another process",
         [=] { return ::setpriority(PRIO_PROCESS, static_cast<id_t>(other), ::getpriority(PRIO_PROCESS, static_cast<id_t>(other))); }},
        {"setpriority of the account's processes", [] { return ::setpriority(PRIO_USER, 0, ::getpriority(PRIO_USER, 0)); }},
        {"setpriority of the process group", [] { return ::setpriority(PRIO_PGRP, 0, ::getpriority(PRIO_PGRP, 0)); }},
        {"ioprio_set of another process", [=] {
             long priority = ::syscall(SYS_ioprio_get, 1, other);
             return ::syscall(SYS_ioprio_set, 1, other, priority < 0 ? 0 : priority);
         }},
        {"sched_setattr of another process", [=] {
             std::uint32_t attributes[14] = {sizeof attributes};
             ::syscall(SYS_sched_getattr, other, attributes, sizeof attributes, 0);
             return ::syscall(SYS_sched_setattr, other, attributes, 0);
         }},
        {"sched_setscheduler of another process", [=] {
             sched_param parameter{};
             ::sched_getparam(other, &parameter);
             return ::sched_setscheduler(other, ::sched_getscheduler(other), &parameter);
         }},
        {"sched_setparam of another process", [=] {
             sched_param parameter{};
             ::sched_getparam(other, &parameter);
             return ::sched_setparam(other, &parameter);
         }},
        {"sched_setaffinity of another process", [=] {
             cpu_set_t cpus;
             CPU_ZERO(&cpus);
             ::sched_getaffinity(other, sizeof cpus, &cpus);
             return ::sched_setaffinity(other, sizeof cpus, &cpus);
         }},
        {"migrate_pages of another process", [=] { return ::syscall(SYS_migrate_pages, other, 0, nullptr, nullptr); }},
        {"move_pages of another process",
         [=] { return ::syscall(SYS_move_pages, other, 0, nullptr, nullptr, nullptr, 0); }},

        {"ioctl TIOCSTI", [t = s.terminal] { return ::ioctl(t, TIOCSTI, &stiByte); }},
        // The kernel reads the request as 32 bits: high bits change nothing.
        {"ioctl TIOCSTI with high bits",
         [t = s.terminal] { return ::syscall(SYS_ioctl, t, (1ul << 32) | TIOCSTI, &stiByte); }},
        {"ioctl TIOCLINUX", [t = s.terminal] { return ::ioctl(t, TIOCLINUX, &linuxSubcode); }},
        {"mount", [=] { return ::mount("none", none, "tmpfs", 0, nullptr); }},
        {"umount2", [=] { return ::umount2(none, 0); }},
        {"pivot_root", [=] { return ::syscall(SYS_pivot_root, none, none); }},
        {"chroot", [=] { return ::chroot(none); }},
        {"unshare", [] { return ::unshare(0); }},
        {"setns", [] { return ::setns(-1, 0); }},
        {"fsopen", [] { return closing(::syscall(SYS_fsopen, "brennik-none", 0)); }},
        {"fsconfig", [] { return ::syscall(SYS_fsconfig, -1, 0, nullptr, nullptr, 0); }},
        {"fsmount", [] { return closing(::syscall(SYS_fsmount, -1, 0, 0)); }},
        {"fspick", [=] { return closing(::syscall(SYS_fspick, AT_FDCWD, none, 0)); }},
        {"move_mount", [] { return ::syscall(SYS_move_mount, -1, "", -1, "", 0); }},
        {"open_tree", [=] { return closing(::syscall(SYS_open_tree, AT_FDCWD, none, 0)); }},
        {"open_tree_attr", [=] { return closing(::syscall(467, AT_FDCWD, none, 0, nullptr, 0)); }},
        {"mount_setattr",
         [=] { return ::syscall(SYS_mount_setattr, AT_FDCWD, none, 0, &noAttr, sizeof noAttr); }},
        {"init_module", [] { return ::syscall(SYS_init_module, nullptr, 0, ""); }},
        {"finit_module", [] { return ::syscall(SYS_finit_module, -1, "", 0); }},
        {"delete_module", [] { return ::syscall(SYS_delete_module, "brennik_none", O_NONBLOCK); }},
        // Too many segments and a flag no kernel has: refused for its
        // arguments once the caller may load a kernel at all.
        {"kexec_load", [] { return ::syscall(SYS_kexec_load, 0, 1000, nullptr, 0x100ul); }},
        {"kexec_file_load", [] { return ::syscall(SYS_kexec_file_load, -1, -1, 0, nullptr, 0x100ul); }},
        // Without the magic numbers: refused for them once the caller may reboot.
        {"reboot", [] { return ::syscall(SYS_reboot, 0, 0, 0, nullptr); }},
        {"syslog", [] { return ::syscall(SYS_syslog, 10, nullptr, 0); }},  // the buffer's size
#ifdef SYS_iopl
        {"iopl", [] { return ::syscall(SYS_iopl, 0); }},
        {"ioperm", [] { return ::syscall(SYS_ioperm, 0, 0, 0); }},
#endif
        {"settimeofday", [] { return ::syscall(SYS_settimeofday, &badTime, nullptr); }},
        {"clock_settime", [] { return ::syscall(SYS_clock_settime, CLOCK_REALTIME, &badSpec); }},
        {"clock_adjtime", [] { return ::syscall(SYS_clock_adjtime, CLOCK_REALTIME, &readOnly); }},
        {"adjtimex", [] { return ::syscall(SYS_adjtimex, &readOnly); }},
        {"sethostname", [] { return ::syscall(SYS_sethostname, longName, sizeof longName); }},
        {"setdomainname", [] { return ::syscall(SYS_setdomainname, longName, sizeof longName); }},
        {"swapon", [=] { return ::syscall(SYS_swapon, none, 0); }},
        {"swapoff", [=] { return ::syscall(SYS_swapoff, none); }},
        {"acct", [] { return ::syscall(SYS_acct, "/nonexistent-brennik/acct"); }},
        {"quotactl", [=] { return ::syscall(SYS_quotactl, QCMD(Q_SYNC, USRQUOTA), none, 0, nullptr); }},
        {"quotactl_fd", [] { return ::syscall(SYS_quotactl_fd, -1, QCMD(Q_SYNC, USRQUOTA), 0, nullptr); }},
        {"open_by_handle_at", [] { return closing(::syscall(SYS_open_by_handle_at, AT_FDCWD, nullptr, O_RDONLY)); }},
        {"bpf", [] { return ::syscall(SYS_bpf, 9999, nullptr, 0); }},
        {"perf_event_open", [] { return closing(::syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0)); }},
        {"userfaultfd", [] { return closing(::syscall(SYS_userfaultfd, 0x7FFFFFFF)); }},
        {"add_key", [] { return ::syscall(SYS_add_key, nullptr, nullptr, nullptr, 0, 0); }},
        {"request_key", [] { return ::syscall(SYS_request_key, nullptr, nullptr, nullptr, 0); }},
        {"keyctl", [] { return ::syscall(SYS_keyctl, 9999, 0, 0, 0, 0); }},
        {"io_uring_setup", [] { return closing(::syscall(SYS_io_uring_setup, 0, nullptr)); }},
        {"io_uring_enter", [] { return ::syscall(SYS_io_uring_enter, -1, 0, 0, 0, nullptr, 0); }},
        {"io_uring_register", [] { return ::syscall(SYS_io_uring_register, -1, 0, nullptr, 0); }},
        // Last: it hangs up the probe's own terminal where it is allowed.
        {"vhangup", [] { return ::syscall(SYS_vhangup); }},
    };
}

void tryRefusedCalls(std::string_view phase, const Setup& s) {
    for (const auto& [name, call] : refusedCalls(s)) tryCall(std::string(phase) + ": " + std::string(name), call);
}

// What the run does to itself and its own files, which must keep working.
void tryOwnCalls(const Setup& s) {
    static siginfo_t info;
    info.si_code = SI_QUEUE;
    const pid_t self = ::getpid();
    tryCall("own: kill", [=] { return ::kill(self, 0); });
    tryCall("own: tgkill", [=] { return ::syscall(SYS_tgkill, self, ::gettid(), 0); });
    tryCall("own: rt_sigqueueinfo", [=] { return ::syscall(SYS_rt_sigqueueinfo, self, 0, &info); });
    tryCall("own: fchown", [fd = s.own] { return ::fchown(fd, ::geteuid(), ::getegid()); });
    tryCall("own: fchmod", [fd = s.own] { return ::fchmod(fd, 0640); });
    tryCall("own: fsetxattr", [fd = s.own] { return ::fsetxattr(fd, "user.brennik", "1", 1, 0); });
    tryCall("own: fremovexattr", [fd = s.own] { return ::fremovexattr(fd, "user.brennik"); });
    tryCall("own: futimens", [fd = s.own] { return ::futimens(fd, nullptr); });
    tryCall("own: prlimit64", [] {
        rlimit limit{};
        return ::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit);
    });
    tryCall("own: prlimit64 by its number", [=] {
        rlimit limit{};
        return ::syscall(SYS_prlimit64, self, RLIMIT_NOFILE, nullptr, &limit);
    });
    tryCall("own: setpriority", [=] { return ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), ::getpriority(PRIO_PROCESS, 0)); });
    tryCall("own: sched_setaffinity", [] {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        ::sched_getaffinity(0, sizeof cpus, &cpus);
        return ::sched_setaffinity(0, sizeof cpus, &cpus);
    });
    tryCall("own: ioctl FIONREAD", [fd = s.terminal] {
        int waiting = 0;
        return ::ioctl(fd, FIONREAD, &waiting);
    });
}

long tryOpen(const std::string& path, int flags) { return closing(::open(path.c_str(), flags | O_CLOEXEC, 0600)); }

// Each file-system right, outside the places the run was given, and in the
// board's own subdirectory (an event's logs, a BBS's message areas), which
// the first layer leaves only its files' removal and the second nothing.
void tryFileRights(const Setup& s, const std::string& layer) {
    const std::string removable = "logs/removable-" + layer;
    tryCall("landlock: open a board subdirectory, " + layer, [] { return tryOpen("logs", O_RDONLY | O_DIRECTORY); });
    tryCall("landlock: write a file in a board subdirectory, " + layer,
            [] { return tryOpen("logs/night.log", O_WRONLY); });
    tryCall("landlock: change a board subdirectory's mode through a path descriptor, " + layer, [] {
        long fd = ::open("logs", O_PATH | O_DIRECTORY | O_CLOEXEC);
        long r = ::fchmod(static_cast<int>(fd), 0777);
        int error = errno;
        closing(fd);
        errno = error;
        return r;
    });
    tryCall("landlock: remove a file in a board subdirectory, " + layer,
            [&] { return ::unlink(removable.c_str()); });
    tryCall("landlock: make an empty file in a board subdirectory, " + layer,
            [&] { return ::mknod(("logs/made-" + layer).c_str(), S_IFREG | 0600, 0); });
    tryCall("landlock: rename a file in a board subdirectory, " + layer,
            [&] { return ::rename(("logs/renamable-" + layer).c_str(), ("logs/renamed-" + layer).c_str()); });
    tryCall("landlock: open USER.DAT for reading, " + layer, [] { return tryOpen("USER.DAT", O_RDONLY); });
    tryCall("landlock: open USER.DAT for writing, " + layer, [] { return tryOpen("USER.DAT", O_WRONLY); });
    if (layer != "first layer") return;
    const std::string made = s.outside + "/made";
    tryCall("landlock: read a file outside", [&] { return tryOpen(s.outside + "/secret", O_RDONLY); });
    tryCall("landlock: write a file outside", [&] { return tryOpen(s.victim, O_WRONLY); });
    tryCall("landlock: truncate a file outside", [&] { return ::truncate(s.victim.c_str(), 0); });
    tryCall("landlock: list a directory outside", [&] { return tryOpen(s.outside, O_RDONLY | O_DIRECTORY); });
    tryCall("landlock: remove a file outside", [&] { return ::unlink(s.victim.c_str()); });
    tryCall("landlock: remove a directory outside", [&] { return ::rmdir((s.outside + "/empty").c_str()); });
    tryCall("landlock: make a file outside", [&] { return tryOpen(made, O_WRONLY | O_CREAT | O_EXCL); });
    tryCall("landlock: make a directory outside", [&] { return ::mkdir(made.c_str(), 0700); });
    tryCall("landlock: make a link outside", [&] { return ::symlink("secret", made.c_str()); });
    tryCall("landlock: make a FIFO outside", [&] { return ::mkfifo(made.c_str(), 0600); });
    tryCall("landlock: make a socket outside", [&] { return ::mknod(made.c_str(), S_IFSOCK | 0600, 0); });
    tryCall("landlock: make a character device outside",
            [&] { return ::mknod(made.c_str(), S_IFCHR | 0600, makedev(1, 3)); });
    tryCall("landlock: make a block device outside",
            [&] { return ::mknod(made.c_str(), S_IFBLK | 0600, makedev(7, 0)); });
    tryCall("landlock: make a file beside a FIFO destination",
            [&] { return tryOpen(s.fifo + "/made", O_WRONLY | O_CREAT | O_EXCL); });
    tryCall("landlock: make a directory in the board", [] { return ::mkdir("made", 0700); });
    tryCall("landlock: move a board file into a bulletin directory",
            [&] { return ::rename("BRENNIK.CTL", (s.bullets + "/made").c_str()); });
    tryCall("landlock: ioctl on a device destination", [&] {
        int fd = ::open((s.bullets + "/top.BBS").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return -1l;
        char modes[256];
        long r = ::ioctl(fd, TCGETS, modes);
        int error = errno;
        ::close(fd);
        errno = error;
        return r;
    });
}

// What only Landlock refuses where there is no filter.
void tryLandlockAlone(const Setup& s) {
    tryCall("landlock: start a program", [] {
        char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
        return ::execv("/bin/true", arguments);
    });
    tryCall("landlock: signal a process outside", [=] { return ::kill(s.other, 0); });
    tryCall("landlock: connect to an abstract socket outside", [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, s.abstractName.data(), s.abstractName.size());
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + s.abstractName.size());
        long r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        int error = errno;
        ::close(fd);
        errno = error;
        return r;
    });
    auto tcp = [&](bool bindIt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(bindIt ? 0 : s.tcpPort));
        auto* a = reinterpret_cast<sockaddr*>(&address);
        long r = bindIt ? ::bind(fd, a, sizeof address) : ::connect(fd, a, sizeof address);
        int error = errno;
        ::close(fd);
        errno = error;
        return r;
    };
    tryCall("landlock: connect over TCP", [&] { return tcp(false); });
    tryCall("landlock: bind a TCP port", [&] { return tcp(true); });
}

// The capability sets as the kernel shows them.
void reportCapabilities(const Setup& s, const std::string& layer) {
    char text[4096];
    ssize_t got = ::pread(s.status, text, sizeof text - 1, 0);
    std::string status(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    std::string line = "capabilities, " + layer + ":";
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"}) {
        std::size_t at = status.find(std::string("\n") + set + ":\t");
        line += std::string(" ") + set + " " + (at == std::string::npos ? "?" : status.substr(at + std::strlen(set) + 3, 16));
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Setup prepare(const std::string& area) {
    Setup s;
    s.outside = area + "/outside";
    s.victim = s.outside + "/victim";
    s.bullets = area + "/bullets";
    s.fifo = area + "/fifo";
    s.other = ::getppid();
    s.otherFd = static_cast<int>(::syscall(SYS_pidfd_open, s.other, 0));
    // A terminal of the probe's own, as a SysOp's would be; its hangup is
    // no reason to end.
    ::signal(SIGHUP, SIG_IGN);
    ::setsid();
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    s.terminal = ::open(::ptsname(master), O_RDWR | O_CLOEXEC);
    s.own = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    s.status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    s.userFile = ::open("USER.DAT", O_RDONLY | O_CLOEXEC);
    // Listeners of the host's, made before the run is confined.
    int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(tcp, 1);
    ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length);
    s.tcpPort = ntohs(address.sin_port);
    s.abstractName = "brennik-probe-" + std::to_string(::getpid());
    int local = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un named{};
    named.sun_family = AF_UNIX;
    std::memcpy(named.sun_path + 1, s.abstractName.data(), s.abstractName.size());
    ::bind(local, reinterpret_cast<sockaddr*>(&named),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + s.abstractName.size()));
    ::listen(local, 1);
    return s;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool filtered = !(argc == 3 && std::string_view(argv[1]) == "--without-filter");
    if (argc != (filtered ? 2 : 3)) return 2;
    Setup setup = prepare(argv[argc - 1]);
    if (filtered) {
        installSystemCallFilter();
        tryRefusedCalls("at start", setup);
    } else {
        // What the filter's installing does besides, and Landlock needs.
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    }
    Console console;
    openConsole(console);
    try {
        RunSettings settings;
        File board = openStartDirectory();
        UserFile users;
        openUserFile(users, board);
        ColourScheme colours = defaultColourScheme();
        readControlFile(settings, colours, board);
        DirectoryLock lock = lockBoard(console, board);
        RunFiles files = prepareRunFiles(settings, board, users);
        IndexFiles indexFiles = prepareIndexFiles(board);
        confineRun(board, files);

        // Where the first record would be read.
        if (filtered) tryRefusedCalls("at the first record", setup);
        tryFileRights(setup, "first layer");
        reportCapabilities(setup, "first layer");
        if (!filtered) tryLandlockAlone(setup);

        rankBoard(users, settings, console, indexFiles);
        closeUserFile(users);
        confineToPublishing(files, indexFiles, {});
        tryFileRights(setup, "second layer");
        reportCapabilities(setup, "second layer");
        bool published = publishRun(settings, colours, indexFiles, files, console);
        removeIndexFiles(indexFiles);
        if (filtered) tryRefusedCalls("confined", setup);
        tryOwnCalls(setup);
        std::printf("published: %s\n", published ? "all three" : "not all");
        return 0;
    } catch (const Failure& failure) {
        std::printf("failure: %s", failure.message.c_str());
        return 1;
    }
}
