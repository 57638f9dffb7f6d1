// SPDX-License-Identifier: MIT
// The run's confinement: a seccomp filter through libseccomp from the first
// moment, and Landlock, the kernel's own file-system sandbox that binds root
// too, once the run knows every file it needs, narrowed again once every file
// it writes is open. What the kernel lacks is left out without a word: the
// run goes on as it would have without it. What was applied is kept here,
// for --version to tell.

#include "platform/confinement.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace brennik {

namespace {

// The rights of later Landlock ABIs, which the system's headers may not know.
constexpr std::uint64_t kTruncate = 1ull << 14;  // ABI 3
constexpr std::uint64_t kIoctlDev = 1ull << 15;  // ABI 5
constexpr std::uint64_t kBindTcp = 1ull << 0;    // ABI 4, network
constexpr std::uint64_t kConnectTcp = 1ull << 1;

// The ruleset's attribute as ABI 4 and later take it; earlier ABIs take its
// first field alone.
struct RulesetAttribute {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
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
    int landlockAbi = -1;  // -1: not asked yet
    int landlockError = 0;
    int layers = 0;
};

State applied;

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

int landlockAbi() {
    State& s = applied;
    if (s.landlockAbi >= 0) return s.landlockAbi;
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    s.landlockError = abi < 1 ? errno : 0;
    s.landlockAbi = abi < 1 ? 0 : static_cast<int>(abi);
    return s.landlockAbi;
}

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

File createRuleset(const RulesetAttribute& attribute, int abi) {
    std::size_t size = abi >= 4 ? sizeof attribute : sizeof attribute.handledFs;
    return File(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attribute, size, 0)));
}

bool allow(const File& ruleset, int object, std::uint64_t rights) {
    landlock_path_beneath_attr beneath {};
    beneath.allowed_access = rights;
    beneath.parent_fd = object;
    return ::syscall(SYS_landlock_add_rule, ruleset.fd, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
}

// The same for a directory named by its path.
bool allowDirectory(const File& ruleset, const char* path, std::uint64_t rights) {
    File directory(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory.isOpen() && allow(ruleset, directory.fd, rights);
}

bool restrictSelf(const File& ruleset) {
    if (::syscall(SYS_landlock_restrict_self, ruleset.fd, 0) != 0) return false;
    ++applied.layers;
    return true;
}

}  // namespace

void installSystemCallFilter() {
    State& s = applied;
    // Landlock needs it too, and a run of root has nothing to gain by exec.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    static constexpr std::array kRefused = {
        "execve", "execveat", "socket", "socketpair", "ptrace", "process_vm_readv", "process_vm_writev", "mount",
        "umount2", "pivot_root", "chroot", "unshare", "setns", "fsopen", "fsconfig", "fsmount", "fspick",
        "move_mount", "open_tree", "mount_setattr", "init_module", "finit_module", "delete_module", "kexec_load",
        "kexec_file_load", "bpf", "perf_event_open", "userfaultfd", "add_key", "request_key", "keyctl",
        "io_uring_setup", "io_uring_enter", "io_uring_register"};
    // The kernel's own error, not libseccomp's ECANCELED, for the report.
    bool built = filter != nullptr && ::seccomp_attr_set(filter, SCMP_FLTATR_API_SYSRAWRC, 1) == 0;
    for (const char* name : kRefused) {
        // LeakSanitizer stops the world with ptrace at the end of a run.
        if (kSanitized && std::string_view(name) == "ptrace") continue;
        int number = ::seccomp_syscall_resolve_name(name);
        if (number == __NR_SCMP_ERROR) continue;  // not a call of this architecture
        built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), number, 0) == 0;
    }
    int loaded = built ? ::seccomp_load(filter) : 0;
    ::seccomp_release(filter);  // takes a null one too
    s.seccomp = built && loaded == 0;
    s.seccompError = loaded;
}

void confineFileAccess(const File& board, std::span<const Place* const> destinations) {
    int abi = landlockAbi();
    if (abi < 1) return;
    RulesetAttribute attribute;
    attribute.handledFs = handledFs(abi);
    if (abi >= 4) attribute.handledNet = kBindTcp | kConnectTcp;
    File ruleset = createRuleset(attribute, abi);
    if (!ruleset.isOpen()) return;
    const std::uint64_t known = attribute.handledFs;
    bool granted = allow(ruleset, board.fd, (kRead | kWrite | kMake | kRemove | kList) & known);
    for (const Place* place : destinations) {
        struct stat entry {};
        bool exists = ::fstatat(place->directory.fd, place->name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && isSpecialFile(entry.st_mode)) {
            File file(::openat(place->directory.fd, place->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            granted = granted && file.isOpen() && allow(ruleset, file.fd, kWrite & known);
        } else {
            granted = granted && allow(ruleset, place->directory.fd, (kWrite | kMake | kRemove | kList) & known);
        }
    }
    if (kSanitized) {
        // The sanitizers read the process's maps at the end of a run.
        granted = granted && allowDirectory(ruleset, "/proc", (kRead | kList) & known);
    }
#ifdef BRENNIK_COVERAGE_DIRECTORY
    // A coverage build writes its counters there when the run ends.
    granted = granted && allowDirectory(ruleset, BRENNIK_COVERAGE_DIRECTORY, (kRead | kWrite | kMake | kList) & known);
#endif
    // A rule that could not be made would leave the run without a right it
    // needs: then it goes on unconfined rather than fail.
    if (granted) restrictSelf(ruleset);
}

void forbidNewWrites() {
    int abi = landlockAbi();
    if (abi < 1 || applied.layers == 0) return;
    RulesetAttribute attribute;
    attribute.handledFs = kWrite | (abi >= 3 ? kTruncate : 0);
    File ruleset = createRuleset(attribute, abi);
    if (!ruleset.isOpen()) return;
#ifdef BRENNIK_COVERAGE_DIRECTORY
    if (!allowDirectory(ruleset, BRENNIK_COVERAGE_DIRECTORY, attribute.handledFs)) return;
#endif
    restrictSelf(ruleset);
}

std::string confinementReport() {
    const State& s = applied;
    int abi = landlockAbi();
    std::string report = abi >= 1 || s.seccomp ? "confined: " : "unconfined: ";
    if (abi >= 1) {
        report += "Landlock ABI " + std::to_string(abi);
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
