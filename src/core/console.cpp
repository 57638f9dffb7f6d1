// SPDX-License-Identifier: MIT
// The console on standard error. On a terminal the PC colours become SGR
// foreground codes (the background is left as the terminal has it); on
// anything else the texts go out alone, so a log of the run holds no codes,
// and so they do on a terminal whose user asked for none, as on a pipe.

#include "core/console.hpp"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/pc_colours.hpp"

namespace brennik {

Console::~Console() {
    // Give the SysOp's shell back in its own colours.
    if (terminal && coloured) writeText(stream, "\x1B[0m");
}

void openConsole(Console& console, TextStream stream) {
    console.stream = stream;
    console.terminal = isTerminal(stream) && !codesRefused();
}

void clearScreen(Console& console) {
    if (console.terminal) writeText(console.stream, "\x1B[2J\x1B[H");
}

void setTextColour(Console& console, int pcColour) {
    if (!console.terminal) return;
    pcColour &= 15;
    std::string code = pcColour >= 8 ? "\x1B[1;" : "\x1B[22;";
    code += std::to_string(30 + kAnsiColourOfPc[static_cast<std::size_t>(pcColour & 7)]) + "m";
    writeText(console.stream, code);
    console.coloured = true;
}

void writeText(Console& console, std::string_view text) {
    if (text.empty()) return;
    writeText(console.stream, text);
    console.atLineStart = text.back() == '\r' || text.back() == '\n';
}

void writeFormatted(Console& console, const char* format, ...) {
    std::array<char, 256> text{};
    va_list values;
    va_start(values, format);
    // Every format here is the program's own: none fails, and a negative
    // length would write nothing.
    auto length = static_cast<std::size_t>(std::max(std::vsnprintf(text.data(), text.size(), format, values), 0));
    va_end(values);
    writeText(console, std::string_view(text.data(), std::min(length, text.size() - 1)));
}

}  // namespace brennik
