// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "platform/standard_output.hpp"

namespace brennik {

// The SysOp's colour text console, on standard error. Texts are written byte
// for byte; "\r" and "\n" are separate moves, so every line end is spelled out
// in the texts themselves. On a terminal the colour is set with SGR codes;
// elsewhere (a log, a pipe), and on a terminal whose user asked for no colour
// (NO_COLOR, TERM=dumb), only the texts are written.
struct Console {
    TextStream stream;
    bool terminal = false;  // a terminal that takes escape codes
    bool coloured = false;  // a colour has been set and wants resetting at the end
    bool atLineStart = true;  // nothing written since the last "\r" or "\n"
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();
};

// The console on a stream, standard error unless another is given; coloured
// when the stream is a terminal and the environment does not refuse codes.
// A console never opened writes nothing.
void openConsole(Console& console, TextStream stream = standardError());

void clearScreen(Console& console);
void setTextColour(Console& console, int pcColour);
void writeText(Console& console, std::string_view text);
void writeFormatted(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace brennik
