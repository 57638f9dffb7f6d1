// mkuserdat DESCRIPTION OUTPUT: writes a USER.DAT from a readable description
// of its users (see user_record_builder.hpp for the format), or, with
// "--random N OUTPUT [SEED]", a board of N made-up users for benchmarks.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "userdat/user_record_builder.hpp"

using namespace brennik::tools;

namespace {

std::vector<UserSpec> randomBoard(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
    std::vector<UserSpec> users;
    for (unsigned i = 0; i < count; ++i) {
        UserSpec user;
        user.name = "User " + std::to_string(i + 1) + " of the Board";
        user.privilege = i == 0 ? 0xD0 : (chance(0.9) ? 0x50 : 0x30);
        if (chance(0.7)) user.timesCalled = static_cast<std::uint16_t>(1 + random() % 5000);
        if (chance(0.4)) user.kDownloaded = static_cast<std::int32_t>(1 + random() % 90000);
        if (chance(0.2)) user.kUploaded = static_cast<std::int32_t>(1 + random() % 20000);
        users.push_back(user);
    }
    return users;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<UserSpec> users;
    std::string output;
    if (argc >= 4 && std::string(argv[1]) == "--random") {
        users = randomBoard(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)),
                            argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1);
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
        std::cerr << "usage: mkuserdat DESCRIPTION USER.DAT\n"
                     "       mkuserdat --random COUNT USER.DAT [SEED]\n";
        return 2;
    }
    if (!writeFile(output, buildUserFile(users))) {
        std::cerr << "mkuserdat: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
