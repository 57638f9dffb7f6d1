#pragma once

#include <string>
#include <string_view>

namespace brennik {

// Finds a path the way DOS does, without regard to case. Where the path does not
// exist as written, each component is matched case-insensitively in its directory:
// an exact match first, else the first case-insensitive match in byte order. The
// components from the first one that matches nothing on are kept as written, so
// the result also names a file that is still to be created.
std::string resolvePath(std::string_view path);

}  // namespace brennik
