// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace brennik {

// The version of the programs, from the build (the project's one version).
inline constexpr const char* kVersion = BRENNIK_VERSION;

// The version of the package the programs were built for, where a package
// build names one (a Debian revision, say): empty otherwise.
#ifdef BRENNIK_PACKAGE_VERSION
inline constexpr std::string_view kPackageVersion = BRENNIK_PACKAGE_VERSION;
#else
inline constexpr std::string_view kPackageVersion = "";
#endif

}  // namespace brennik
