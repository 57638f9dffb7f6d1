// SPDX-License-Identifier: MIT
#pragma once

// A Brennik bulletin's grid read back from what it draws: its title and its
// rankings, for the web page's table. Any file may be handed to the viewer,
// so a file is taken for a bulletin only when its frame is where a
// bulletin's is.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "view/bulletin_tokens.hpp"

namespace brennik::view {

// The lines of characters a file draws, in code page 437, as a plain
// rendering would show them: colours and cursor moves are not followed.
// Nothing when they pass the bounds of any rendering.
std::optional<std::vector<std::string>> drawnLines(std::span<const std::uint8_t> content, Format format);

// What a Brennik bulletin's grid holds: its title and, per body row, the three
// cells (empty where a column has run out), in code page 437.
struct Rankings {
    std::string title;
    std::vector<std::array<std::string, 3>> rows;
};

// Nothing when the lines are not a Brennik bulletin.
std::optional<Rankings> rankingsOf(const std::vector<std::string>& lines);

}  // namespace brennik::view
