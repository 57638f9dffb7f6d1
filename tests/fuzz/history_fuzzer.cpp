// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as the board's history. Built for the fuzzers,
// the history's reader skips its checksums, so that they reach every check
// behind them.

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto fault = brennik::fuzz::checkHistoryFile(std::span(data, size))) {
        std::fprintf(stderr, "history: %s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
