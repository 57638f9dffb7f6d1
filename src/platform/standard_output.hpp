#pragma once

#include <string_view>

namespace brennik {

// Writes a message to standard output at once, so that it keeps its place
// among the console texts when both reach the same screen or log.
void writeStandardOutput(std::string_view text);

}  // namespace brennik
