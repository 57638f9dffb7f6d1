// SPDX-License-Identifier: MIT
#pragma once

// The colours of a grid's parts as a drawing of it shows them, for the web
// page's tables: each part's look where the grid's geometry says its colour
// is always in force, whatever the title and the names.

#include <cstddef>

#include "bulletin/page/bulletin_tokens.hpp"
#include "bulletin/page/pc_look.hpp"

namespace brennik::page {

struct GridLooks {
    Look frame, headings, entries;
};

// Where the reading of a drawing stands: the look in force and the place of
// the next character, counted as a plain rendering draws (line by line,
// cursor moves not followed).
struct GridLookReading {
    GridLooks looks;
    Look look;
    std::size_t line = 0, column = 0;
};

// Follows one token of the drawing; a character at one of the spots takes
// the look in force there.
void readGridLooks(GridLookReading& reading, const Token& token);

}  // namespace brennik::page
