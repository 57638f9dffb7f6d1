// SPDX-License-Identifier: MIT
// brennik-mkuserdat DESCRIPTION OUTPUT: writes a USER.DAT from a readable description
// of its users (see user_record_builder.hpp for the format), or, with
// "--random N OUTPUT [SEED]", a board of N made-up users for benchmarks.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <iostream>
#include <random>
#include <string>

#include "core/version.hpp"
#include "userdat/user_record_builder.hpp"

using namespace brennik::tools;

namespace {

std::vector<UserSpec> randomBoard(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
    std::vector<UserSpec> users;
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

constexpr const char* kUsage =
    "usage: brennik-mkuserdat DESCRIPTION USER.DAT\n"
    "       brennik-mkuserdat --random COUNT USER.DAT [SEED]\n";

// A decimal number within its range, as written (leading zeros allowed).
std::optional<unsigned long> decimal(std::string_view text, unsigned long lowest, unsigned long highest) {
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// The whole description, read a block at a time; nothing when it cannot be read.
std::optional<std::string> readDescription(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // No description of a board comes near this: a device or FIFO would.
    constexpr std::size_t kLargest = 64u << 20;
    std::string text;
    char block[65536];
    for (;;) {
        // Never more than one byte past the largest, which tells it is too large.
        ssize_t got = ::read(fd, block, std::min(sizeof block, kLargest + 1 - text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0) return std::nullopt;
            return text;
        }
        text.append(block, static_cast<std::size_t>(got));
        if (text.size() > kLargest) {
            ::close(fd);
            return std::nullopt;
        }
    }
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<UserSpec> users;
    std::string output;
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << kUsage
                  << "Makes a USER.DAT from a readable description in UTF-8, one user a line:\n"
                     "  name | times called | privilege | flag words | K uploaded | K downloaded\n"
                     "or a board of COUNT (1 to 10922) made-up users, the same for the same SEED.\n";
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "brennik-mkuserdat " << brennik::kVersion << "\n";
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "--random") {
        // A board holds at most 10,922 users.
        auto count = decimal(argv[2], 1, 10922);
        auto seed = argc == 5 ? decimal(argv[4], 0, 0xFFFFFFFF) : std::optional<unsigned long>(1);
        if (!count || !seed) {
            std::cerr << "brennik-mkuserdat: --random takes a COUNT of 1 to 10922 users and a SEED of 0 to 4294967295\n";
            return 2;
        }
        users = randomBoard(static_cast<unsigned>(*count), static_cast<unsigned>(*seed));
        output = argv[3];
    } else if (argc == 3) {
        auto text = readDescription(argv[1]);
        if (!text) {
            std::cerr << "brennik-mkuserdat: cannot read " << argv[1] << "\n";
            return 1;
        }
        try {
            users = parseUserDescription(*text);
        } catch (const DescriptionError& error) {
            std::cerr << "brennik-mkuserdat: " << argv[1] << ": " << error.what() << "\n";
            return 1;
        }
        output = argv[2];
    } else {
        std::cerr << kUsage;
        return 2;
    }
    if (!writeFile(output, buildUserFile(users))) {
        std::cerr << "brennik-mkuserdat: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
