// SPDX-License-Identifier: MIT
#pragma once

// Whether this is a build with AddressSanitizer, whose runtime needs a little
// more of the kernel at the end of a run (the confinement), and whose own
// memory and pace hide the program's (the tests).

namespace brennik {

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
