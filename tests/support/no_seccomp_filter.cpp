// SPDX-License-Identifier: MIT
// A libseccomp that cannot build a filter, as where it finds no memory or
// does not know the kernel: the tests preload it into a run of brennik, whose
// filter is then never built, to show that the rest of its confinement stays.

#include <cstdint>

extern "C" void* seccomp_init(std::uint32_t) { return nullptr; }
