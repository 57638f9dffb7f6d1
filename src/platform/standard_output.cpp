// SPDX-License-Identifier: MIT
// The standard streams: error messages on standard output and the console on
// standard error, unbuffered, so a batch job can redirect them and they keep
// their order.

#include "platform/standard_output.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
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

namespace {

// The report's descriptor, as the environment names it when the program
// starts: a starter that wants the report opens it and names it; a number of
// a standard stream, or of nothing open then, is none.
int namedReportDescriptor() {
    const char* named = std::getenv("BRENNIK_REPORT_FD");
    if (named == nullptr || *named == '\0') return -1;
    int number = 0;
    for (const char* c = named; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || number > 9999) return -1;
        number = number * 10 + (*c - '0');
    }
    if (number <= STDERR_FILENO || ::fcntl(number, F_GETFD) < 0) return -1;
    return number;
}

// Looked at before main, before the run opens a file of its own: read at the
// first report instead, a number the starter left free could by then be one
// of the run's new bulletins, and the report would be written into it.
const int kReportDescriptor = namedReportDescriptor();

}  // namespace

void writeRunReport(std::string_view line) {
    int fd = kReportDescriptor;
    if (fd < 0) return;
    std::string whole(line);
    whole += '\n';
    writeText(TextStream{fd}, whole);
}

}  // namespace brennik
