// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as USER.DAT, ranked and published.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

#include "fuzz/fuzz_checks.hpp"

// Ranks each input in one directory, made on the first call and reused by the process, and aborts
// on a fault, since libFuzzer keeps an input that crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string directory = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brennik-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a
        // null.
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        return std::string(name.data());
    }();
    if (auto fault = brennik::fuzz::checkRankingRun(std::span(data, size), directory)) {
        std::fprintf(stderr, "ranking run: %s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
