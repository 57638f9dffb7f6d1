// SPDX-License-Identifier: MIT
#pragma once

// What the confinement's parts share within the platform: what the system
// call filter gave, for --version.

#include "platform/build_kind.hpp"

namespace brennik {

struct FilterOutcome {
    bool loaded = false;
    int error = 0;  // what loading it gave (a negative errno); 0 where it was loaded or never tried
};
const FilterOutcome& systemCallFilterOutcome();

}  // namespace brennik
