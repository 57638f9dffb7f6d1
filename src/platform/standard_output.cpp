// SPDX-License-Identifier: MIT
// The standard streams: error messages on standard output and the console on
// standard error, unbuffered, so a batch job can redirect them and they keep
// their order.

#include "platform/standard_output.hpp"

#include <unistd.h>

namespace brennik {

TextStream standardError() { return TextStream{STDERR_FILENO}; }

bool isTerminal(TextStream stream) { return ::isatty(stream.fd) == 1; }

void writeText(TextStream stream, std::string_view text) {
    writeAll(stream.fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void writeStandardOutput(std::string_view text) { writeText(TextStream{STDOUT_FILENO}, text); }

}  // namespace brennik
