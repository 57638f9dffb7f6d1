// SPDX-License-Identifier: MIT
// The looks of the grid's parts, read at their spots while a drawing is
// followed token by token: the run reads them from its ANSI rendering as it
// makes it, the viewer from a bulletin file.

#include "bulletin/page/grid_looks.hpp"

#include "bulletin/grid_geometry.hpp"

namespace brennik::page {

namespace {

bool at(const GridLookReading& reading, grid::Spot spot) {
    return reading.line == spot.line && reading.column == spot.column;
}

}  // namespace

void readGridLooks(GridLookReading& reading, const Token& token) {
    follow(reading.look, token);
    if (token.kind == TokenKind::LineFeed) {
        ++reading.line;
        reading.column = 0;
        return;
    }
    if (token.kind != TokenKind::Character) return;
    if (at(reading, grid::kFrameSpot)) reading.looks.frame = reading.look;
    if (at(reading, grid::kHeadingSpot)) reading.looks.headings = reading.look;
    if (at(reading, grid::kEntrySpot)) reading.looks.entries = reading.look;
    ++reading.column;
}

}  // namespace brennik::page
