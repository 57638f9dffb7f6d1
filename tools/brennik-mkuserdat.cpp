// SPDX-License-Identifier: MIT
// brennik-mkuserdat DESCRIPTION OUTPUT: writes a USER.DAT from a readable description
// of its users (see user_record_builder.hpp for the format), or, with
// "--random N OUTPUT [SEED]", a board of N made-up users for benchmarks, or,
// with "--history OUTPUT DAY USER.DAT...", the history that runs with a
// period would have kept of those user files on those days.
// The whole description is read and checked before the output is opened, so
// a mistake leaves no file; the records are then written through a buffer,
// so the memory is the description's, never the user file's. Its files are
// met as brennik meets its own (it is run by root in boards that others may
// write): read through trusted links only and only when regular, written by
// replacing the old file once the new one is whole. Every failure is one
// message on standard error and status 1; a wrong command line is status 2.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.hpp"
#include "core/control_bytes.hpp"
#include "core/failure.hpp"
#include "core/version.hpp"
#include "platform/file.hpp"
#include "platform/buffered_writer.hpp"
#include "platform/named_file.hpp"
#include "platform/path_resolver.hpp"
#include "platform/replacement_file.hpp"
#include "ranking/history_format.hpp"
#include "ranking/period_plan.hpp"
#include "userdat/user_record_builder.hpp"

using namespace brennik::tools;
using brennik::Failure;
using brennik::File;
using brennik::withoutControl;

namespace {

constexpr const char* kUsage =
    "usage: brennik-mkuserdat DESCRIPTION USER.DAT\n"
    "       brennik-mkuserdat --random COUNT USER.DAT [SEED]\n"
    "       brennik-mkuserdat --history BRENNIK.HST DAY USER.DAT [DAY USER.DAT...]\n"
    "       brennik-mkuserdat --help | --version\n";
constexpr const char* kManual = "See brennik-mkuserdat(1).\n";

// No description of a board comes near this (65,535 users of 1 KiB a
// line): a device or an endless FIFO would.
constexpr std::size_t kLargestDescription = 64u << 20;

// A bad_alloc must itself be allocated, and a C++ runtime that found no
// memory for its emergency pool at start-up aborts a throw that finds none.
// So a little memory is kept back from the start; the first allocation that
// fails gives it up and throws, which then has room. Taken with malloc: the
// library's nothrow new throws and catches inside, which is such a throw.
constexpr std::size_t kKeptBack = 64 * 1024;
void* keptBack = nullptr;

void giveUpKeptBack() {
    std::free(keptBack);
    keptBack = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

int outOfMemory() {
    // Nothing here may need memory.
    std::fputs("brennik-mkuserdat: out of memory\n", stderr);
    return 1;
}

struct Command {
    bool random = false;
    std::string description;  // without --random
    unsigned count = 0;       // with --random
    unsigned seed = 1;
    std::string output;
    // With --history: each day, in order, and the user file as it was then.
    std::vector<std::pair<brennik::Day, std::string>> days;
};

// A decimal number within its range, as written (leading zeros allowed).
std::optional<unsigned long> decimal(std::string_view text, unsigned long lowest, unsigned long highest) {
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

[[noreturn]] void cannot(const char* what, const std::string& name, int error) {
    throw Failure{std::string("brennik-mkuserdat: cannot ") + what + " " + withoutControl(name) + ": " +
                  std::strerror(error) + "\n"};
}

std::vector<UserSpec> randomBoard(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
    std::vector<UserSpec> users;
    users.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        UserSpec user;
        char name[32];
        std::snprintf(name, sizeof name, "User %u of the Board", i + 1);
        user.name = name;
        user.privilege = i == 0 ? 0xD0 : (chance(0.9) ? 0x50 : 0x30);
        if (chance(0.7)) user.timesCalled = static_cast<std::uint16_t>(1 + random() % 5000);
        if (chance(0.4)) user.kDownloaded = static_cast<std::int32_t>(1 + random() % 90000);
        if (chance(0.2)) user.kUploaded = static_cast<std::int32_t>(1 + random() % 20000);
        users.push_back(user);
    }
    return users;
}

[[noreturn]] void cannotBecause(const char* what, const std::string& name, const std::string& why) {
    throw Failure{std::string("brennik-mkuserdat: cannot ") + what + " " + withoutControl(name) + ": " + why + "\n"};
}

// The whole of a file named on the command line, met as brennik meets the
// files it reads: the builder is run by root in a board that other accounts
// may write, so a name is followed only through the running user's or root's
// links, and only a regular file is read.
std::string readNamedFile(const std::string& path) {
    std::string whyNot;
    std::optional<File> file = brennik::openNamedForReading(brennik::openStartDirectory(), path, whyNot);
    if (!file) cannotBecause("read", path, whyNot);
    std::optional<std::vector<std::uint8_t>> bytes = brennik::readWholeFile(*file, kLargestDescription, whyNot);
    if (!bytes) cannotBecause("read", path, whyNot);
    if (bytes->size() > kLargestDescription) cannot("read", path, EFBIG);
    return std::string(bytes->begin(), bytes->end());
}

// A file written as brennik writes its bulletins: replaced only once it is
// whole and on disk, through no one else's link, the old file's permissions
// kept where its owner is trusted; a new file private where asked.
struct NamedOutput {
    std::string path;
    brennik::ReplacementFile replacement;
};

void openOutput(NamedOutput& output, const std::string& path, bool ownerOnly) {
    output.path = path;
    output.replacement.ownerOnly = ownerOnly;
    std::string whyNot;
    if (!brennik::openNamedReplacement(output.replacement, brennik::openStartDirectory(), path, whyNot))
        cannotBecause("write", path, whyNot);
}

void put(NamedOutput& output, std::span<const std::uint8_t> bytes) { brennik::append(output.replacement.writer, bytes); }

void finish(NamedOutput& output) {
    std::string whyNot;
    if (!brennik::commitNamedReplacement(output.replacement, whyNot)) cannotBecause("write", output.path, whyNot);
    const brennik::ReplacementFile* committed[] = {&output.replacement};
    brennik::syncDirectories(committed);
}

// A description: a file, or standard input for "-".
std::string readDescription(const std::string& path) {
    if (path != "-") return readNamedFile(path);
    std::string whyNot;
    std::optional<std::vector<std::uint8_t>> bytes = brennik::readStandardInput(kLargestDescription, whyNot);
    if (!bytes) cannotBecause("read", "standard input", whyNot);
    if (bytes->size() > kLargestDescription) cannot("read", "standard input", EFBIG);
    return std::string(bytes->begin(), bytes->end());
}

std::vector<UserSpec> describedBoard(const std::string& path) {
    std::string text = readDescription(path);
    try {
        return parseUserDescription(text);
    } catch (const DescriptionError& error) {
        throw Failure{"brennik-mkuserdat: " + withoutControl(path) + ": " + error.what() + "\n"};
    }
}

void writeUserFile(const std::string& path, const std::vector<UserSpec>& users) {
    NamedOutput output;
    openOutput(output, path, false);
    for (const UserSpec& user : users) put(output, encodeUserRecord(user));
    finish(output);
}

// The command line as the builder's two ways of making a user file; a
// message and nothing when it is neither.
std::optional<Command> readCommandLine(const std::vector<std::string_view>& arguments) {
    Command command;
    if ((arguments.size() == 3 || arguments.size() == 4) && arguments[0] == "--random") {
        auto count = decimal(arguments[1], 1, kMostUsers);
        auto seed = arguments.size() == 4 ? decimal(arguments[3], 0, 0xFFFFFFFF) : std::optional<unsigned long>(1);
        if (!count || !seed) {
            std::fprintf(stderr, "brennik-mkuserdat: --random takes a COUNT of 1 to %zu users and a SEED of 0 to "
                                 "4294967295\n", kMostUsers);
            return std::nullopt;
        }
        command.random = true;
        command.count = static_cast<unsigned>(*count);
        command.seed = static_cast<unsigned>(*seed);
        command.output = arguments[2];
    } else if (arguments.size() >= 4 && arguments.size() % 2 == 0 && arguments[0] == "--history") {
        command.output = arguments[1];
        for (std::size_t i = 2; i < arguments.size(); i += 2) {
            auto day = brennik::parseIsoDate(arguments[i]);
            // Only days a run could be dated by: a history of others is one the program refuses.
            if (!day || *day < brennik::kFirstDay || (!command.days.empty() && *day <= command.days.back().first)) {
                std::fprintf(stderr, "brennik-mkuserdat: --history takes days YYYY-MM-DD from 1970-01-01 on, each "
                                     "after the one before, each with its user file\n");
                return std::nullopt;
            }
            command.days.emplace_back(*day, std::string(arguments[i + 1]));
        }
    } else if (arguments.size() == 2 && arguments[0].rfind("--", 0) != 0) {
        command.description = arguments[0];
        command.output = arguments[1];
    } else {
        std::fprintf(stderr, "%s%s", kUsage, kManual);
        return std::nullopt;
    }
    return command;
}

// The history that runs on those days would have left: each day's step is
// the run's own, taken with the user file as a day's first run takes
// USER.DAT, on the history the day before left (kept in memory between
// them). The output is opened only once the last day is taken.
void writeHistory(const Command& command) {
    std::optional<File> before;
    // The last day returns: there is always one.
    for (std::size_t i = 0;; ++i) {
        const brennik::Day day = command.days[i].first;
        const std::string& path = command.days[i].second;
        std::string bytes = readNamedFile(path);
        if (bytes.size() / brennik::UserRecordLayout::kSize > kMostUsers)
            throw Failure{"brennik-mkuserdat: " + withoutControl(path) + ": more than " + std::to_string(kMostUsers) +
                          " users\n"};
        auto records = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        brennik::DayStep step;
        const File* history = before ? &*before : nullptr;
        if (auto fault = brennik::stepTheDay(history, brennik::snapshotOfUserFile(records),
                                             brennik::Period{brennik::PeriodKind::Days, 1}, day, step))
            throw Failure{"brennik-mkuserdat: " + withoutControl(path) + ": " + brennik::faultText(*fault) + "\n"};
        const std::string named = withoutControl(path);
        auto told = [&named](const Failure& failure) {
            return Failure{"brennik-mkuserdat: " + named + ": " + failure.cause + "\n"};
        };
        if (i + 1 == command.days.size()) {
            // Private, as the run makes it, and replaced as a run replaces it.
            NamedOutput output;
            openOutput(output, command.output, true);
            if (auto failure = brennik::writeNextHistory(step, history, output.replacement.writer)) throw told(*failure);
            finish(output);
            return;
        }
        // The history so far is the output's, kept in memory until the last day.
        std::optional<File> next = brennik::createMemoryFile();
        if (!next) cannot("write", command.output, errno);
        brennik::BufferedWriter out = brennik::makeBufferedWriter(*next);
        if (auto failure = brennik::writeNextHistory(step, history, out)) throw told(*failure);
        if (!brennik::flush(out)) cannot("write", command.output, out.error);
        before = std::move(next);
    }
}

int showHelp() {
    std::printf("%s"
                "Makes a USER.DAT from a readable description in UTF-8, one user a line:\n"
                "  name | times called | privilege | flag words | K uploaded | K downloaded\n"
                "(1 to %zu users, names of up to %zu characters), or a board of COUNT\n"
                "(1 to %zu) made-up users, the same for the same SEED; or the history\n"
                "that runs with a period would have kept of user files on those days.\n%s",
                kUsage, kMostUsers, kLongestName, kMostUsers, kManual);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    keptBack = std::malloc(kKeptBack);
    if (keptBack == nullptr) return outOfMemory();
    std::set_new_handler(giveUpKeptBack);
    try {
        std::vector<std::string_view> arguments(argv + 1, argv + argc);
        if (arguments.size() == 1 && arguments[0] == "--help") return showHelp();
        if (arguments.size() == 1 && arguments[0] == "--version") {
            std::printf("brennik-mkuserdat %s\n", brennik::kVersion);
            return 0;
        }
        std::optional<Command> command = readCommandLine(arguments);
        if (!command) return 2;
        if (!command->days.empty()) {
            writeHistory(*command);
            return 0;
        }
        std::vector<UserSpec> users =
            command->random ? randomBoard(command->count, command->seed) : describedBoard(command->description);
        writeUserFile(command->output, users);
        return 0;
    } catch (const Failure& failure) {
        std::fputs(failure.message.c_str(), stderr);
        return 1;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}
