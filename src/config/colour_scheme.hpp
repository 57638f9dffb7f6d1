// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brennik {

enum class ColourRole { Frame, Title1, Title2, Users, Background };

inline constexpr std::array<ColourRole, 4> kForegroundRoles = {ColourRole::Frame, ColourRole::Title1,
                                                               ColourRole::Title2, ColourRole::Users};

// The colours of the ANSI and AVATAR bulletins: PC colour numbers from the
// control file, and the codes built from them.
struct ColourScheme {
    struct Numbers {
        std::uint16_t ansi = 0;
        std::uint16_t avatar = 0;
    };
    std::array<Numbers, 5> numbers{};       // by ColourRole
    int intensity = 1;
    std::array<std::string, 4> ansiCode;    // by foreground role
    std::array<std::array<std::uint8_t, 3>, 4> avatarCode{};
};

inline std::size_t roleIndex(ColourRole role) { return static_cast<std::size_t>(role); }

// Cyan frame, light grey titles, brown entries, on black.
ColourScheme defaultColourScheme();

// Turns the colour numbers into the four ANSI codes and four AVATAR codes.
void buildColourCodes(ColourScheme& colours);

}  // namespace brennik
