// mkuserdat DESCRIPTION OUTPUT: writes a USER.DAT from a readable description
// of its users (see user_record_builder.hpp for the format), or, with
// "--random N OUTPUT [SEED]", a board of N made-up users for benchmarks.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "core/version.hpp"
#include "userdat/user_record_builder.hpp"

using namespace brennik::tools;

namespace {

// Fills a list of user specs from random draws or from a parsed description file, then encodes the
// list and writes it in one go. The arguments choose the source, and both branches meet at the
// single write at the end of main. The output is opened only once the users are complete, so a
// refused argument or a bad description leaves an existing file as it was. Exit code 2 means wrong
// usage, 1 a file that could not be read, parsed or written.
std::vector<UserSpec> randomBoard(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    // The calls share one engine with the draws below, so adding, removing or reordering any of
    // them changes the users that follow for a given seed.
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
    std::vector<UserSpec> users;
    for (unsigned i = 0; i < count; ++i) {
        UserSpec user;
        user.name = "User " + std::to_string(i + 1) + " of the Board";
        // The first user gets 0xD0 without a draw; of the others about nine in ten get 0x50.
        user.privilege = i == 0 ? 0xD0 : (chance(0.9) ? 0x50 : 0x30);
        // The remainder is 0 to 4999, so a drawn count is 1 to 5000; about three users in ten keep
        // the default 0.
        if (chance(0.7)) user.timesCalled = static_cast<std::uint16_t>(1 + random() % 5000);
        if (chance(0.4)) user.kDownloaded = static_cast<std::int32_t>(1 + random() % 90000);
        if (chance(0.2)) user.kUploaded = static_cast<std::int32_t>(1 + random() % 20000);
        users.push_back(user);
    }
    return users;
}

constexpr const char* kUsage =
    "usage: mkuserdat DESCRIPTION USER.DAT\n"
    "       mkuserdat --random COUNT USER.DAT [SEED]\n";

// A decimal number within its range, as written (leading zeros allowed).
std::optional<unsigned long> decimal(std::string_view text, unsigned long lowest, unsigned long highest) {
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // from_chars takes no sign or leading blank, and end must reach the end of the text: "12x"
    // stops at the x and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then also shows in the
    // state tested next.
    out.close();
    return static_cast<bool>(out);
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
        std::cout << "mkuserdat " << brennik::kVersion << "\n";
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "--random") {
        // A board holds at most 10,922 users.
        auto count = decimal(argv[2], 1, 10922);
        // Without a SEED argument the board is drawn from seed 1; a SEED that does not parse
        // leaves this empty and is refused below.
        auto seed = argc == 5 ? decimal(argv[4], 0, 0xFFFFFFFF) : std::optional<unsigned long>(1);
        if (!count || !seed) {
            std::cerr << "mkuserdat: --random takes a COUNT of 1 to 10922 users and a SEED of 0 to 4294967295\n";
            return 2;
        }
        users = randomBoard(static_cast<unsigned>(*count), static_cast<unsigned>(*seed));
        output = argv[3];
    } else if (argc == 3) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "mkuserdat: cannot read " << argv[1] << "\n";
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        try {
            users = parseUserDescription(text.str());
        } catch (const DescriptionError& error) {
            std::cerr << "mkuserdat: " << argv[1] << ": " << error.what() << "\n";
            return 1;
        }
        output = argv[2];
    } else {
        std::cerr << kUsage;
        return 2;
    }
    if (!writeFile(output, buildUserFile(users))) {
        std::cerr << "mkuserdat: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
