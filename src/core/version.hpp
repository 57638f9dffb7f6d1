// SPDX-License-Identifier: MIT
#pragma once

namespace brennik {

// The version of the programs, from the build (the project's one version).
inline constexpr const char* kVersion = BRENNIK_VERSION;

}  // namespace brennik
