// SPDX-License-Identifier: MIT
// The run's system-call filter, from its first instruction: the calls a run
// never makes, and those it makes only on itself, refused by one program of
// the kernel's own form, made from the table of rules when the programs were
// built (system_call_filter_rules.hpp, system_call_filter_maker.cpp). The run
// puts its own process number in and loads it: building a filter at every
// start, and loading a library to build it, would take longer than the rest
// of a small board's run. What the kernel refuses is left out without a
// word, and kept for --version to tell.

#include "platform/confinement.hpp"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/system_call_filter.hpp"
#include "system_call_filter_program.hpp"

namespace brennik {

namespace {

// The maker ran where the program is built: it must have made this
// architecture's filter.
#if defined(__x86_64__) && !defined(__ILP32__)
static_assert(made::kFilterArchitecture == AUDIT_ARCH_X86_64, "the filter was made for another architecture");
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
static_assert(made::kFilterArchitecture == AUDIT_ARCH_AARCH64, "the filter was made for another architecture");
#endif

// Loads the program with the run's own process number in it; errno holds
// why when it cannot be. Fixed now: the run never forks, and the
// sanitizers' helper that stops the world at the end of a run signals only
// the run.
template <std::size_t Length, std::size_t Places>
bool loadFilter(const std::array<sock_filter, Length>& made, const std::array<std::uint16_t, Places>& self) {
    std::array<sock_filter, Length> program = made;
    const auto pid = static_cast<std::uint32_t>(::getpid());
    for (std::uint16_t at : self) program[at].k = pid;
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

FilterOutcome outcome;

}  // namespace

const FilterOutcome& systemCallFilterOutcome() { return outcome; }

void installSystemCallFilter() {
    // Landlock needs it too, and a run of root has nothing to gain by exec.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    bool loaded = kSanitizedBuild ? loadFilter(made::kSanitizedFilterProgram, made::kSanitizedFilterSelf)
                                  : loadFilter(made::kFilterProgram, made::kFilterSelf);
    outcome.loaded = loaded;
    outcome.error = loaded ? 0 : -errno;
}

}  // namespace brennik
