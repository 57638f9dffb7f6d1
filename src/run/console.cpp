// The console on standard error. On a terminal the PC colours become SGR
// foreground codes (the background is left as the terminal has it); on
// anything else the texts go out alone, so a log of the run holds no codes.

#include "run/console.hpp"

#include <cerrno>
#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace brennik {

namespace {

// PC colour numbers count blue as bit 0, ANSI ones red as bit 0.
constexpr int kAnsiForeground[8] = {30, 34, 32, 36, 31, 35, 33, 37};

void put(const Console& console, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(console.fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // a console that is gone must not stop the run
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

Console::~Console() {
    // Give the SysOp's shell back in its own colours.
    if (terminal && coloured) put(*this, "\x1B[0m");
}

void openConsole(Console& console) {
    console.fd = STDERR_FILENO;
    console.terminal = ::isatty(STDERR_FILENO) == 1;
}

void clearScreen(Console& console) {
    if (console.terminal) put(console, "\x1B[2J\x1B[H");
}

void setTextColour(Console& console, int pcColour) {
    if (!console.terminal) return;
    pcColour &= 15;
    std::string code = pcColour >= 8 ? "\x1B[1;" : "\x1B[22;";
    code += std::to_string(kAnsiForeground[pcColour & 7]) + "m";
    put(console, code);
    console.coloured = true;
}

void writeText(Console& console, std::string_view text) { put(console, text); }

void writeFormatted(Console& console, const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    int length = std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    if (length < 0) return;
    put(console, std::string_view(text, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1)));
}

}  // namespace brennik
