// SPDX-License-Identifier: MIT
// The run's confinement beside its system-call filter: Landlock, the
// kernel's own file-system sandbox that binds root too, once the run holds
// every file it needs, narrowed again once its passes are done, and the
// capabilities it no longer needs given up.
// What the kernel or the service manager refuses is left out without a word:
// the run goes on as it would have without it. What the kernel offers and
// still cannot be applied stops the run, since a run that believes itself
// confined and is not is worse than one that says so. What was applied is
// kept here, for --version to tell.

#include "platform/confinement.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/system_call_filter.hpp"

namespace brennik {

namespace {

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
[[maybe_unused]] constexpr std::uint64_t kWrite = LANDLOCK_ACCESS_FS_WRITE_FILE;  // a coverage build's counters
constexpr std::uint64_t kList = LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t kMake = LANDLOCK_ACCESS_FS_MAKE_REG;
constexpr std::uint64_t kRemove = LANDLOCK_ACCESS_FS_REMOVE_FILE;

// What was found and done, for --version: the errors kept, the words made
// only when asked.
struct State {
    int landlockAbi = -1;  // the kernel's; -1: not asked yet
    int landlockError = 0;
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

std::string seccompReason(int error) { return std::string("seccomp refused: ") + std::strerror(-error); }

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
bool allowBuildsOwn(const File& ruleset, std::uint64_t known) {
    bool granted = true;
    if (kSanitizedBuild) granted = allowDirectory(ruleset, "/proc", (kRead | kList) & known);
#ifdef BRENNIK_COVERAGE_DIRECTORY
    std::uint64_t counters = kRead | kWrite | kTruncate | kMake | kList;
    granted = granted && allowDirectory(ruleset, BRENNIK_COVERAGE_DIRECTORY, counters & known);
#endif
    return granted;
}

// Applies a layer; errno holds why when it could not be.
bool restrictSelf(const File& ruleset) {
    return ::syscall(SYS_landlock_restrict_self, ruleset.fd, 0) == 0;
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
    if (!allowBuildsOwn(ruleset, known) || !restrictSelf(ruleset)) return fail(errno);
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
    const FilterOutcome& filter = systemCallFilterOutcome();
    std::string report = abi >= 1 || filter.loaded ? "confined: " : "unconfined: ";
    if (abi >= 1) {
        report += "Landlock ABI " + std::to_string(usedLandlockAbi()) + " of " + std::to_string(abi);
    } else {
        report += "no Landlock (" + landlockReason(s.landlockError) + ")";
    }
    if (filter.loaded) {
        report += ", seccomp";
    } else {
        report += ", no seccomp (" + seccompReason(filter.error) + ")";
    }
    return report;
}

}  // namespace brennik
