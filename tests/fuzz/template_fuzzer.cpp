// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as a template, read as plain or ANSI art and
// as AVATAR art, filled and checked.

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto fault = brennik::fuzz::checkTemplate(std::span(data, size))) {
        std::fprintf(stderr, "template: %s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
