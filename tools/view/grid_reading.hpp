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

#include "bulletin/page/bulletin_tokens.hpp"
#include "bulletin/page/grid_looks.hpp"

namespace brennik::view {

// What a file draws, as a plain rendering shows it (cursor moves are not
// followed): its lines of characters in code page 437, and the looks at the
// spots where a bulletin's grid shows the colours of its parts.
struct DrawnText {
    std::vector<std::string> lines;
    page::GridLooks looks;
};

// Nothing when the text passes the bounds of any rendering.
std::optional<DrawnText> drawnText(std::span<const std::uint8_t> content, page::Format format);

// One entry of a ranking, in code page 437: the count as the bulletin shows
// it ("1874", "41230K") and the name. Both empty where the column has run
// out; a cell's text begins with its count, so a name never stands alone.
struct RankedEntry {
    std::string count, name;
    bool empty() const { return count.empty(); }
};

// What a Brennik bulletin's grid holds: its title, per body row the entries
// of the three columns (Callers, Downloaders, Uploaders), and the looks of
// its frame, its headings and its entries.
struct Rankings {
    std::string title;
    std::vector<std::array<RankedEntry, 3>> rows;
    page::GridLooks looks;
};

// Nothing when the text is not a Brennik bulletin.
std::optional<Rankings> rankingsOf(const DrawnText& text);

}  // namespace brennik::view
