// SPDX-License-Identifier: MIT
#pragma once

// A Brennik bulletin's grid read back from what it draws: its title, its
// rankings and the colours of its parts, for the web page's table. Any file
// may be handed to the viewer, so a file is taken for a bulletin only when
// its frame is where a bulletin's is.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "view/bulletin_tokens.hpp"
#include "view/pc_look.hpp"

namespace brennik::view {

// What a file draws, as a plain rendering shows it (cursor moves are not
// followed): its lines of characters in code page 437, and the look of each
// character of the grid's width in the first lines, where a bulletin's grid
// shows the colours of all its parts.
struct DrawnText {
    static constexpr std::size_t kLookedLines = 6, kLookedColumns = 79;
    std::vector<std::string> lines;
    std::vector<std::vector<Look>> firstLooks;
};

// Nothing when the text passes the bounds of any rendering.
std::optional<DrawnText> drawnText(std::span<const std::uint8_t> content, Format format);

// One entry of a ranking, in code page 437: the count as the bulletin shows
// it ("1874", "41230K") and the name. Both empty where the column has run out.
struct RankedEntry {
    std::string count, name;
    bool empty() const { return count.empty() && name.empty(); }
};

// What a Brennik bulletin's grid holds: its title, per body row the entries
// of the three columns (Callers, Downloaders, Uploaders), and the looks of
// its frame, its title, its headings and its entries.
struct Rankings {
    std::string title;
    std::vector<std::array<RankedEntry, 3>> rows;
    Look frame, titleLook, headings, entries;
};

// Nothing when the text is not a Brennik bulletin.
std::optional<Rankings> rankingsOf(const DrawnText& text);

}  // namespace brennik::view
