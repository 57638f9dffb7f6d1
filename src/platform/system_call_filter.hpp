// SPDX-License-Identifier: MIT
#pragma once

// What the confinement's parts share within the platform: what the system
// call filter gave, for --version, and whether this is a sanitized build,
// whose runtime needs a little more of the kernel at the end of a run.

namespace brennik {

struct FilterOutcome {
    bool loaded = false;
    int error = 0;  // what loading it gave (a negative errno); 0 where it was loaded or never tried
};
const FilterOutcome& systemCallFilterOutcome();

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace brennik
