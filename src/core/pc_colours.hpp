// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

namespace brennik {

// PC colour numbers count blue as bit 0 and red as bit 2, ANSI colour numbers
// the other way round: the ANSI colour (0-7, add 30 for a foreground, 40 for
// a background) of each of the eight PC colours. The bright PC colours 8-15
// are the same eight with intensity.
inline constexpr std::array<int, 8> kAnsiColourOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The sixteen PC colours by name, in the order of their numbers.
inline constexpr std::array<std::string_view, 16> kPcColourNames = {
    "black",     "blue",       "green",       "cyan",       "red",      "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

}  // namespace brennik
