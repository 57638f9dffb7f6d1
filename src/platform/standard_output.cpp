// SPDX-License-Identifier: MIT
// The standard streams: error messages on standard output and the console on
// standard error, unbuffered, so a batch job can redirect them and they keep
// their order.

#include "platform/standard_output.hpp"

#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace brennik {

TextStream standardError() { return TextStream{STDERR_FILENO}; }

bool isTerminal(TextStream stream) { return ::isatty(stream.fd) == 1; }

bool codesRefused() {
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return (noColour != nullptr && *noColour != '\0') || (term != nullptr && std::string_view(term) == "dumb");
}

void writeText(TextStream stream, std::string_view text) {
    if (stream.fd < 0) return;
    writeAll(stream.fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void writeStandardOutput(std::string_view text) { writeText(TextStream{STDOUT_FILENO}, text); }

}  // namespace brennik
