// SPDX-License-Identifier: MIT
// The filter's maker, run when the programs are built: the table of the
// system-call filter's rules (system_call_filter_rules.hpp) as one program
// of the kernel's own form, written as a header the run is built with, so
// that a run only copies it, puts its own process number in, and loads it.
// libseccomp names the calls here; the run itself needs none of it.
//
// The program is shaped for the kernel's loading of it, which is most of
// its cost: the kernel compiles every instruction and, for every call
// number, follows the program as far as it can without the call's
// arguments, to learn which calls it may let through unfiltered. So the
// calls are found by a search over ranges of call numbers, weighted to
// the numbers a kernel has, each range ending in its answer; the tests of
// arguments that several calls share are made once.
//
//   brennik-filter-maker OUTPUT

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <seccomp.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_call_filter_rules.hpp"

namespace brennik {
namespace {

// ---- A program with named places, and its assembly -------------------------

using Label = int;
constexpr Label kNext = -1;  // the instruction that follows

struct Instruction {
    std::uint16_t code = 0;
    std::uint32_t k = 0;
    Label yes = kNext, no = kNext;  // a conditional jump's places
    Label to = kNext;               // an unconditional jump's place
    bool self = false;              // k is the run's own process number, put in at run time
    const char* note = "";          // what the line does, for a reader of the header: k in for %u
};

struct Program {
    std::vector<Instruction> instructions;
    std::map<Label, std::size_t> places;       // a label's instruction
    std::map<std::size_t, std::string> heads;  // a line for a reader above an instruction
    Label labels = 0;

    Label newLabel() { return labels++; }
    void place(Label label) { places[label] = instructions.size(); }
    void add(Instruction instruction) { instructions.push_back(std::move(instruction)); }
};

constexpr std::uint16_t kLoad = BPF_LD | BPF_W | BPF_ABS;
constexpr std::uint16_t kReturn = BPF_RET | BPF_K;
constexpr std::uint16_t kEqual = BPF_JMP | BPF_JEQ | BPF_K;
constexpr std::uint16_t kAtLeast = BPF_JMP | BPF_JGE | BPF_K;
constexpr std::uint16_t kJump = BPF_JMP | BPF_JA;

bool conditional(const Instruction& i) { return BPF_CLASS(i.code) == BPF_JMP && BPF_OP(i.code) != BPF_JA; }

// The instructions the kernel takes, every place a count of instructions
// on from the jump. A conditional jump reaches at most 255 on: a table that
// grows past that stops the build here, for far jumps to be added.
struct Assembled {
    std::vector<sock_filter> code;
    std::vector<std::uint16_t> self;
};

Assembled assemble(const Program& program) {
    Assembled out;
    for (std::size_t i = 0; i < program.instructions.size(); ++i) {
        const Instruction& in = program.instructions[i];
        // Every jump goes forward, as the kernel requires.
        auto reach = [&](Label label) {
            std::size_t goal = label == kNext ? i + 1 : program.places.at(label);
            if (goal <= i || (conditional(in) && goal - (i + 1) > 255)) {
                std::fprintf(stderr, "brennik-filter-maker: instruction %zu cannot reach instruction %zu\n", i, goal);
                std::exit(1);
            }
            return goal - (i + 1);
        };
        sock_filter code{in.code, 0, 0, in.k};
        if (conditional(in)) {
            code.jt = static_cast<std::uint8_t>(reach(in.yes));
            code.jf = static_cast<std::uint8_t>(reach(in.no));
        } else if (in.code == kJump) {
            code.k = static_cast<std::uint32_t>(reach(in.to));
        }
        if (in.self) out.self.push_back(static_cast<std::uint16_t>(i));
        out.code.push_back(code);
    }
    return out;
}

// ---- The rules as a program --------------------------------------------------

constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr std::uint32_t kKill = SECCOMP_RET_KILL_PROCESS;

// Where an argument's low and high 32 bits lie in the kernel's record of a call.
constexpr bool kBigEndian = std::endian::native == std::endian::big;
std::uint32_t argumentLow(unsigned argument) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * argument + (kBigEndian ? 4 : 0));
}
std::uint32_t argumentHigh(unsigned argument) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * argument + (kBigEndian ? 0 : 4));
}

// The call's number on this architecture; -1 where it has no such call.
int callNumber(std::string_view name) {
    std::string text(name);
    int number = ::seccomp_syscall_resolve_name(text.c_str());
    if (number != __NR_SCMP_ERROR) return number >= 0 ? number : -1;  // below 0: not of this architecture
    for (const auto& [late, lateNumber] : kLateCalls)
        if (late == name) return lateNumber;
    return -1;
}

struct Answers {
    Label allow, refuse, kill;
};

// The tests of one call's rules, in the table's order, each refusing or
// going on to the next; the last goes on to allow. The requests of an ioctl
// are tested after one load.
void addTests(Program& program, const std::vector<FilterRule>& rules, const Answers& answers) {
    std::uint32_t loaded = UINT32_MAX;  // the offset last loaded, to load it once
    auto load = [&](std::uint32_t offset, const char* note) {
        if (loaded == offset) return;
        program.add({kLoad, offset, kNext, kNext, kNext, false, note});
        loaded = offset;
    };
    auto test = [&](std::uint16_t code, std::uint32_t k, Label yes, Label no, const char* note, bool self = false) {
        program.add({code, k, yes, no, kNext, self, note});
    };
    for (const FilterRule& rule : rules) {
        switch (rule.when) {
            case Refused::Always: break;  // answered before any test
            case Refused::ToOtherProcesses:
                // A full 64-bit comparison: a number with high bits set that
                // the kernel would read as the run's own is refused too.
                load(argumentHigh(0), "the process's high bits");
                test(kEqual, 0, kNext, answers.refuse, "none, or refused");
                load(argumentLow(0), "the process's low bits");
                test(kEqual, 0, kNext, answers.refuse, "the run's own, or refused", true);
                break;
            case Refused::ByPath:
                load(argumentHigh(1), "the path's high bits");
                test(kEqual, 0, kNext, answers.refuse, "none, or refused");
                load(argumentLow(1), "the path's low bits");
                test(kEqual, 0, kNext, answers.refuse, "no path, or refused");
                break;
            case Refused::AsRequest:
                load(argumentLow(1), "the request");
                test(kEqual, rule.value, answers.refuse, kNext, "a request refused");
                break;
            case Refused::OnOtherProcessesAs: {
                load(argumentLow(0), "what the call is on");
                test(kEqual, rule.value, kNext, answers.refuse, "a process, or refused");
                [[fallthrough]];
            }
            case Refused::OnOtherProcesses: {
                Label own = program.newLabel();
                load(argumentLow(rule.argument), "the process");
                test(kEqual, 0, own, kNext, "the caller itself");
                test(kEqual, 0, own, answers.refuse, "the run's own, or refused", true);
                program.place(own);
                loaded = UINT32_MAX;  // the place is reached from two loads
                break;
            }
            case Refused::OnStandardStream:
                load(argumentLow(rule.argument), "the descriptor");
                test(kAtLeast, 3, kNext, answers.refuse, "past the standard streams, or refused");
                break;
        }
    }
    program.add({kJump, 0, kNext, kNext, answers.allow, false, "allowed"});
}

// A range of call numbers, from lowest on, and where its calls go.
struct Range {
    std::uint32_t lowest;
    Label answer;
};

// How many numbers of a range a kernel has calls for, about: the weight of
// the range in the kernel's following of the program for every number.
constexpr std::uint64_t kNumbersOfAKernel = 512;

std::uint64_t weightOf(const std::vector<Range>& ranges, std::size_t i) {
    std::uint64_t from = ranges[i].lowest;
    std::uint64_t to = i + 1 < ranges.size() ? ranges[i + 1].lowest : (std::uint64_t{1} << 32);
    from = std::min(from, kNumbersOfAKernel);
    to = std::min(to, kNumbersOfAKernel);
    return to - from + 1;  // a range past the numbers a kernel has still counts for a little
}

// The search over ranges first to last (not past it): a test of the number
// where the weights on either side are nearest equal, each side searched
// again, down to one range and its answer.
Label addSearch(Program& program, const std::vector<Range>& ranges, std::size_t first, std::size_t last) {
    if (last - first == 1) return ranges[first].answer;
    std::uint64_t total = 0;
    for (std::size_t i = first; i < last; ++i) total += weightOf(ranges, i);
    std::size_t split = first + 1;
    std::uint64_t below = weightOf(ranges, first), best = UINT64_MAX;
    for (std::size_t i = first + 1; i < last; ++i) {
        std::uint64_t gap = below * 2 > total ? below * 2 - total : total - below * 2;
        if (gap < best) best = gap, split = i;
        below += weightOf(ranges, i);
    }
    Label here = program.newLabel();
    Label lower = program.newLabel(), higher = program.newLabel();
    program.place(here);
    std::size_t at = program.instructions.size();
    program.add({kAtLeast, ranges[split].lowest, kNext, kNext, kNext, false, "the call %u or later"});
    program.place(lower);
    Label lowerAnswer = addSearch(program, ranges, first, split);
    program.place(higher);
    Label higherAnswer = addSearch(program, ranges, split, last);
    // A side that is one range goes straight to its answer.
    program.instructions[at].no = split - first == 1 ? lowerAnswer : lower;
    program.instructions[at].yes = last - split == 1 ? higherAnswer : higher;
    return here;
}

// Each call's rules, by number.
using RulesByNumber = std::map<std::uint32_t, std::vector<FilterRule>>;

RulesByNumber rulesByNumber(bool sanitized) {
    RulesByNumber byNumber;
    for (const FilterRule& rule : kFilterRules) {
        if (sanitized && rule.call == kLeftToTheSanitizer) continue;
        int number = callNumber(rule.call);
        if (number < 0) continue;  // not a call of this architecture
        byNumber[static_cast<std::uint32_t>(number)].push_back(rule);
    }
    return byNumber;
}

// Where each call goes: calls refused whatever their arguments are answered
// by their range; the others share their tests with every call of the same
// rules.
struct CallAnswers {
    std::map<std::uint32_t, Label> answerOf;
    std::vector<std::pair<std::vector<FilterRule>, Label>> tests;
};

CallAnswers answerCalls(Program& program, const RulesByNumber& byNumber, const Answers& answers) {
    CallAnswers made;
    auto sameRules = [](const std::vector<FilterRule>& a, const std::vector<FilterRule>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FilterRule& x, const FilterRule& y) {
            return x.when == y.when && x.argument == y.argument && x.value == y.value;
        });
    };
    for (const auto& call : byNumber) {
        const std::uint32_t number = call.first;
        const std::vector<FilterRule>& rules = call.second;
        if (std::any_of(rules.begin(), rules.end(), [](const FilterRule& r) { return r.when == Refused::Always; })) {
            made.answerOf[number] = answers.refuse;
            continue;
        }
        auto shared =
            std::find_if(made.tests.begin(), made.tests.end(), [&](const auto& t) { return sameRules(t.first, rules); });
        if (shared == made.tests.end()) shared = made.tests.insert(made.tests.end(), {rules, program.newLabel()});
        made.answerOf[number] = shared->second;
    }
    return made;
}

// The ranges of numbers, each range's calls going the same way.
std::vector<Range> rangesOf(const std::map<std::uint32_t, Label>& answerOf, std::uint32_t architecture,
                            const Answers& answers) {
    std::vector<Range> ranges = {{0, answers.allow}};
    auto extend = [&](std::uint32_t lowest, Label answer) {
        if (!ranges.empty() && ranges.back().lowest == lowest) ranges.pop_back();
        if (ranges.empty() || ranges.back().answer != answer) ranges.push_back({lowest, answer});
    };
    for (const auto& [number, answer] : answerOf) {
        extend(number, answer);
        if (number + 1 != 0) extend(number + 1, answers.allow);
    }
    // x32's calls, on x86-64: its own numbering, which ends the run too;
    // -1 is a call a tracer skipped.
    if (architecture == AUDIT_ARCH_X86_64) {
        extend(0x40000000u, answers.kill);
        extend(0xFFFFFFFFu, answers.allow);
    }
    return ranges;
}

Program makeProgram(bool sanitized) {
    Program program;
    const std::uint32_t architecture = ::seccomp_arch_native();
    Answers answers{program.newLabel(), program.newLabel(), program.newLabel()};
    // Calls of another architecture end the run at once: their numbers mean
    // other calls.
    program.add({kLoad, offsetof(seccomp_data, arch), kNext, kNext, kNext, false, "the architecture"});
    program.add({kEqual, architecture, kNext, answers.kill, kNext, false, "this one's, or the run ends"});
    program.add({kLoad, offsetof(seccomp_data, nr), kNext, kNext, kNext, false, "the call"});

    RulesByNumber byNumber = rulesByNumber(sanitized);
    CallAnswers calls = answerCalls(program, byNumber, answers);
    std::vector<Range> ranges = rangesOf(calls.answerOf, architecture, answers);
    Label search = addSearch(program, ranges, 0, ranges.size());
    if (ranges.size() == 1) program.add({kJump, 0, kNext, kNext, search, false, "every call alike"});

    for (const auto& [rules, label] : calls.tests) {
        program.place(label);
        std::string& head = program.heads[program.instructions.size()];
        head.append("The tests of");
        for (const auto& [number, answer] : calls.answerOf) {
            if (answer != label) continue;
            head.append(" ").append(byNumber[number].front().call);
        }
        addTests(program, rules, answers);
    }
    program.place(answers.allow);
    program.add({kReturn, kAllow, kNext, kNext, kNext, false, "allowed"});
    program.place(answers.refuse);
    program.add({kReturn, kRefuse, kNext, kNext, kNext, false, "refused: EPERM"});
    program.place(answers.kill);
    program.add({kReturn, kKill, kNext, kNext, kNext, false, "the run ends"});
    return program;
}

void writeProgram(std::FILE* out, const char* name, const Program& program) {
    const Assembled made = assemble(program);
    std::fprintf(out, "inline constexpr std::array<sock_filter, %zu> k%sProgram = {{\n", made.code.size(), name);
    for (std::size_t i = 0; i < made.code.size(); ++i) {
        if (auto head = program.heads.find(i); head != program.heads.end())
            std::fprintf(out, "    // %s\n", head->second.c_str());
        const sock_filter& f = made.code[i];
        std::fprintf(out, "    {0x%02x, %3u, %3u, 0x%08x},  // %3zu: ", f.code, f.jt, f.jf, f.k, i);
        std::string_view note = program.instructions[i].note;
        std::size_t value = note.find("%u");
        if (value == std::string_view::npos) {
            std::fprintf(out, "%.*s\n", static_cast<int>(note.size()), note.data());
        } else {
            std::fprintf(out, "%.*s%u%.*s\n", static_cast<int>(value), note.data(), f.k,
                         static_cast<int>(note.size() - value - 2), note.data() + value + 2);
        }
    }
    std::fprintf(out, "}};\n");
    std::fprintf(out, "// The instructions that take the run's own process number.\n");
    std::fprintf(out, "inline constexpr std::array<std::uint16_t, %zu> k%sSelf = {{", made.self.size(), name);
    for (std::size_t i = 0; i < made.self.size(); ++i)
        std::fprintf(out, "%s%u", i == 0 ? "" : ", ", made.self[i]);
    std::fprintf(out, "}};\n\n");
}

}  // namespace
}  // namespace brennik

int main(int argc, char* argv[]) {
    using namespace brennik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: brennik-filter-maker OUTPUT\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Made by brennik-filter-maker from system_call_filter_rules.hpp when the\n"
                 "// programs were built: the run's system-call filter in the kernel's own form.\n"
                 "#pragma once\n\n#include <linux/filter.h>\n\n#include <array>\n#include <cstdint>\n\n"
                 "namespace brennik::made {\n\n");
    std::fprintf(out, "inline constexpr std::uint32_t kFilterArchitecture = 0x%08x;\n\n", ::seccomp_arch_native());
    writeProgram(out, "Filter", makeProgram(false));
    std::fprintf(out, "// A sanitized build's, which lets LeakSanitizer trace the run at its end.\n");
    writeProgram(out, "SanitizedFilter", makeProgram(true));
    std::fprintf(out, "}  // namespace brennik::made\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
