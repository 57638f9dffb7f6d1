// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as the control file.

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto fault = brennik::fuzz::checkControlFile(std::span(data, size))) {
        std::fprintf(stderr, "control file: %s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
