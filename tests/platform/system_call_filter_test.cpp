// SPDX-License-Identifier: MIT
// The filter made when the programs were built gives, for every call number
// and the arguments that matter, what the table of rules says in plain
// words: the program is followed here as the kernel follows it, instruction
// by instruction, and its answer held against the table's. The probe of the
// confinement tests shows the same rules met by the kernel itself.

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <seccomp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system_call_filter_rules.hpp"
#include "support/test_support.hpp"
#include "system_call_filter_program.hpp"

namespace brennik {
namespace {

constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | EPERM;
constexpr std::uint32_t kKill = SECCOMP_RET_KILL_PROCESS;
constexpr std::uint32_t kSelf = 4242;   // the run's process number, as the run puts it in
constexpr std::uint32_t kOther = 4243;  // anyone else's

// The program with the run's number in, followed for one call as the kernel
// does: the answer, or nothing for an instruction a filter may not hold or
// a jump out of the program.
template <std::size_t Length, std::size_t Places>
std::optional<std::uint32_t> answer(const std::array<sock_filter, Length>& made,
                                    const std::array<std::uint16_t, Places>& self, const seccomp_data& call) {
    std::array<sock_filter, Length> program = made;
    for (std::uint16_t at : self) program[at].k = kSelf;
    std::uint32_t a = 0;
    for (std::size_t pc = 0; pc < program.size(); ++pc) {
        const sock_filter& i = program[pc];
        switch (i.code) {
            case BPF_LD | BPF_W | BPF_ABS:
                if (i.k % 4 != 0 || i.k + 4 > sizeof call) return std::nullopt;
                std::memcpy(&a, reinterpret_cast<const char*>(&call) + i.k, 4);
                break;
            case BPF_JMP | BPF_JA: pc += i.k; break;
            case BPF_JMP | BPF_JEQ | BPF_K: pc += a == i.k ? i.jt : i.jf; break;
            case BPF_JMP | BPF_JGE | BPF_K: pc += a >= i.k ? i.jt : i.jf; break;
            case BPF_JMP | BPF_JGT | BPF_K: pc += a > i.k ? i.jt : i.jf; break;
            case BPF_RET | BPF_K: return i.k;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// The call's number here, as the maker finds it; -1 where there is none.
int numberOf(std::string_view name) {
    int number = ::seccomp_syscall_resolve_name(std::string(name).c_str());
    if (number != __NR_SCMP_ERROR) return number >= 0 ? number : -1;
    for (const auto& [late, lateNumber] : kLateCalls)
        if (late == name) return lateNumber;
    return -1;
}

std::uint32_t low(std::uint64_t argument) { return static_cast<std::uint32_t>(argument); }

// What the table says of one call, rule by rule.
std::uint32_t tableAnswer(const seccomp_data& call, bool sanitized) {
    if (call.arch != made::kFilterArchitecture) return kKill;
    const auto number = static_cast<std::uint32_t>(call.nr);
    if (call.arch == AUDIT_ARCH_X86_64 && number >= 0x40000000 && number != 0xFFFFFFFF) return kKill;
    for (const FilterRule& rule : kFilterRules) {
        if (numberOf(rule.call) != call.nr || (sanitized && rule.call == kLeftToTheSanitizer)) continue;
        const auto* args = call.args;
        auto onOther = [&](std::uint64_t process) { return low(process) != 0 && low(process) != kSelf; };
        bool refused = false;
        switch (rule.when) {
            case Refused::Always: refused = true; break;
            case Refused::ToOtherProcesses: refused = args[0] != kSelf; break;
            case Refused::ByPath: refused = args[1] != 0; break;
            case Refused::AsRequest: refused = low(args[1]) == rule.value; break;
            case Refused::OnOtherProcesses: refused = onOther(args[rule.argument]); break;
            case Refused::OnOtherProcessesAs:
                refused = low(args[0]) != rule.value || onOther(args[rule.argument]);
                break;
            case Refused::OnStandardStream: refused = low(args[rule.argument]) < 3; break;
        }
        if (refused) return kRefuse;
    }
    return kAllow;
}

struct ArgumentsCase : test::NamedCase {
    std::array<std::uint64_t, 6> args;
};

class MadeFilter : public testing::TestWithParam<ArgumentsCase> {};

// Every call number a kernel has or may come to have, x32's, and the one a
// tracer skips, with the arguments of the row.
std::vector<std::uint32_t> callNumbers() {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t nr = 0; nr < 1024; ++nr) numbers.push_back(nr);
    for (std::uint32_t nr : {0x3FFFFFFFu, 0x40000000u, 0x40000001u, 0x40000000u + 59, 0x7FFFFFFFu, 0xFFFFFFFEu,
                             0xFFFFFFFFu})
        numbers.push_back(nr);
    return numbers;
}

TEST_P(MadeFilter, AnswersEveryCallAsTheTableOfRulesSays) {
    for (bool sanitized : {false, true}) {
        for (std::uint32_t nr : callNumbers()) {
            seccomp_data call{};
            call.nr = static_cast<int>(nr);
            call.arch = made::kFilterArchitecture;
            std::copy(GetParam().args.begin(), GetParam().args.end(), call.args);
            std::optional<std::uint32_t> given =
                sanitized ? answer(made::kSanitizedFilterProgram, made::kSanitizedFilterSelf, call)
                          : answer(made::kFilterProgram, made::kFilterSelf, call);
            ASSERT_TRUE(given.has_value()) << nr;
            EXPECT_EQ(*given, tableAnswer(call, sanitized)) << "call " << nr << (sanitized ? ", sanitized" : "");
        }
    }
}

constexpr std::uint64_t kHigh = std::uint64_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    Arguments, MadeFilter,
    testing::Values(ArgumentsCase{"AllZero", {0, 0, 0, 0, 0, 0}},
                    ArgumentsCase{"TheRunItself", {kSelf, kSelf, kSelf, 0, 0, 0}},
                    ArgumentsCase{"TheRunItselfWithHighBits", {kHigh | kSelf, kHigh | kSelf, kHigh | kSelf, 0, 0, 0}},
                    ArgumentsCase{"AnotherProcess", {kOther, kOther, kOther, 0, 0, 0}},
                    ArgumentsCase{"AProcessThenTheRun", {PRIO_PROCESS, kSelf, 0, 0, 0, 0}},
                    ArgumentsCase{"AProcessThenAnother", {PRIO_PROCESS, kOther, 0, 0, 0, 0}},
                    ArgumentsCase{"IoprioOfTheRun", {kIoprioWhoProcess, kSelf, 0, 0, 0, 0}},
                    ArgumentsCase{"AUserThenTheRun", {PRIO_USER, kSelf, 0, 0, 0, 0}},
                    ArgumentsCase{"StandardError", {2, 0, 0, 0, 0, 0}},
                    ArgumentsCase{"TheFirstOwnDescriptor", {3, 0, 0, 0, 0, 0}},
                    ArgumentsCase{"ADescriptorAndAPath", {5, 0x7FFF0000, 0, 0, 0, 0}},
                    ArgumentsCase{"APathAboveFourGigabytes", {5, kHigh, 0, 0, 0, 0}},
                    ArgumentsCase{"TypingIntoTheTerminal", {3, TIOCSTI, 0, 0, 0, 0}},
                    ArgumentsCase{"TypingWithHighBits", {3, kHigh | TIOCSTI, 0, 0, 0, 0}},
                    ArgumentsCase{"TheTerminalsSettings", {3, TCSETS, 0, 0, 0, 0}},
                    ArgumentsCase{"AFilesFlags", {3, FS_IOC_SETFLAGS, 0, 0, 0, 0}},
                    ArgumentsCase{"ALastRequest", {3, FS_IOC_ENABLE_VERITY, 0, 0, 0, 0}},
                    ArgumentsCase{"ARequestAllowed", {3, TCGETS, 0, 0, 0, 0}}),
    test::caseName);

// Calls of another architecture end the run before any rule is looked at.
TEST(MadeFilter, EndsTheRunOnACallOfAnotherArchitecture) {
    for (std::uint32_t arch : std::array<std::uint32_t, 4>{AUDIT_ARCH_I386, AUDIT_ARCH_X86_64, AUDIT_ARCH_AARCH64, AUDIT_ARCH_ARM}) {
        if (arch == made::kFilterArchitecture) continue;
        for (int nr : {0, 1, 59, 62}) {
            seccomp_data call{};
            call.nr = nr;
            call.arch = arch;
            EXPECT_EQ(answer(made::kFilterProgram, made::kFilterSelf, call), kKill) << arch << " " << nr;
        }
    }
}

}  // namespace
}  // namespace brennik
