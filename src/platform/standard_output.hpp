// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "platform/file.hpp"

namespace brennik {

// A stream that texts are written to at once and on a best-effort basis: a
// stream that is gone must not stop the run. One without a descriptor takes
// the texts and writes them nowhere.
struct TextStream {
    int fd = -1;
};

TextStream standardError();
bool isTerminal(TextStream stream);

// Whether the environment asks for text without escape codes: NO_COLOR set
// to anything but the empty text, or TERM "dumb".
bool codesRefused();

void writeText(TextStream stream, std::string_view text);

// Writes a message to standard output at once, so that it keeps its place
// among the console texts when both reach the same screen or log.
void writeStandardOutput(std::string_view text);

// One line of the run's report to the program that started it: the
// descriptor that BRENNIK_REPORT_FD names (3 or above), where it names one
// that is open when the program starts; nowhere otherwise. Best effort, as
// the streams are.
void writeRunReport(std::string_view line);

}  // namespace brennik
