// SPDX-License-Identifier: MIT
// From PC colour numbers to the codes the bulletins carry: an SGR sequence of
// intensity, foreground and background for ANSI, and the attribute command
// 0x16 0x01 attr for AVATAR. PC numbers count blue as bit 0 and ANSI numbers
// red, so 1 and 4, and 3 and 6, change places.

#include "config/colour_scheme.hpp"

#include <cstdio>
#include <optional>

#include "core/pc_colours.hpp"

namespace brennik {

namespace {

// A foreground and the intensity it asks for; a number of 16 or more asks
// for none and keeps the intensity in force.
struct Foreground {
    int value;
    std::optional<int> intensity;
};

Foreground foregroundValue(std::uint16_t n) {
    if (n >= 16) return {n, std::nullopt};
    return {30 + kAnsiColourOfPc[n & 7u], n >= 8 ? 1 : 0};
}

int backgroundValue(std::uint16_t n) { return n >= 8 ? n : 40 + kAnsiColourOfPc[n]; }

// Numbers are written as signed 16-bit values: a stored 65535 appears as -1.
int signed16(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

}  // namespace

ColourScheme defaultColourScheme() {
    ColourScheme colours;
    auto set = [&](ColourRole role, std::uint16_t n) { colours.numbers[roleIndex(role)] = {n, n}; };
    set(ColourRole::Frame, 3);
    set(ColourRole::Title1, 7);
    set(ColourRole::Title2, 7);
    set(ColourRole::Users, 6);
    set(ColourRole::Background, 0);
    colours.intensity = 1;
    return colours;
}

void buildColourCodes(ColourScheme& colours) {
    const ColourScheme::Numbers background = colours.numbers[roleIndex(ColourRole::Background)];
    int backgroundAnsi = backgroundValue(background.ansi);
    for (ColourRole role : kForegroundRoles) {
        std::size_t r = roleIndex(role);
        const ColourScheme::Numbers own = colours.numbers[r];
        Foreground foreground = foregroundValue(own.ansi);
        if (foreground.intensity) colours.intensity = *foreground.intensity;
        char code[32];
        std::snprintf(code, sizeof code, "\x1B[%d;%d;%dm", signed16(colours.intensity), signed16(foreground.value),
                      signed16(backgroundAnsi));
        colours.ansiCode[r] = code;
        colours.avatarCode[r] = {0x16, 0x01, static_cast<std::uint8_t>((16u * background.avatar + own.avatar) & 0xFF)};
    }
}

}  // namespace brennik
