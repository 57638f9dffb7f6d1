// SPDX-License-Identifier: MIT
#pragma once

// The geometry of the bulletin's grid, the one table of it: the line width,
// the columns and their cells, the frame's parts and where each line stands.
// The grid builds its lines from it, and whatever reads a grid back (the
// viewer's page of a bulletin file) finds the grid's parts by it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ranking/records.hpp"

namespace brennik::grid {

// Every framed line is this many columns wide, frame bars included.
inline constexpr std::size_t kLineWidth = 79;

// A bulletin column: its category, its heading with the blanks around it,
// and its cells: width, digits of the count, "K" behind the count. In the
// order of the columns, left to right.
struct Column {
    Category category;
    std::uint8_t blanksBeforeHeading;
    std::string_view heading;
    std::uint8_t blanksAfterHeading;
    std::uint8_t cellWidth;
    std::size_t countDigits;
    bool kilobytes;
};

inline constexpr std::array<Column, 3> kColumns = {{
    {Category::Callers, 5, "C A L L E R S", 5, 23, 4, false},
    {Category::Downloaders, 2, "D O W N L O A D E R S", 3, 26, 5, true},
    {Category::Uploaders, 4, "U P L O A D E R S", 5, 26, 5, true},
}};

// The column of a category.
constexpr const Column& columnOf(Category category) {
    for (const Column& column : kColumns)
        if (column.category == category) return column;
    return kColumns.front();
}

// The columns of the frame's bars: the left edge, one between two columns,
// the right edge.
inline constexpr std::array<std::size_t, 4> kBars = [] {
    std::array<std::size_t, 4> bars{};
    for (std::size_t i = 0; i < kColumns.size(); ++i) bars[i + 1] = bars[i] + 1 + kColumns[i].cellWidth;
    return bars;
}();
static_assert(kBars == std::array<std::size_t, 4>{0, 24, 51, 78} && kBars.back() + 1 == kLineWidth);

// The parts of the grid, in code page 437.
inline constexpr std::string_view kBar = "\xB3";
inline constexpr std::string_view kHeaderStart = "\xD5\xCD";
inline constexpr std::string_view kLabel = "Brennik v3.0";
inline constexpr char kHeaderFill = '\xCD';
inline constexpr std::string_view kHeaderEnd = "\xB8";
inline constexpr std::string_view kFooterLead = "  ";
inline constexpr std::string_view kFooter = "Created by Brennik v3.0  for the Opus CBCS SysOp";

// A rule: its left end, the fill character, the two junctions and the right end.
struct Rule {
    std::string_view left;
    char fill;
    std::string_view junction, right;
};
inline constexpr Rule kTopRule = {"\xC6", '\xCD', "\xD1", "\xB5"};
inline constexpr Rule kSeparatorRule = {"\xC3", '\xC4', "\xC5", "\xB4"};
inline constexpr Rule kBottomRule = {"\xD4", '\xCD', "\xCF", "\xBE"};

// The lines of the grid, counted from 0 at the header: the title, the top
// rule, the headings and the separator; the body rows follow from
// kFirstBodyLine, then the bottom rule and the footer.
inline constexpr std::size_t kTitleLine = 1, kTopRuleLine = 2, kHeadingLine = 3, kSeparatorLine = 4;
inline constexpr std::size_t kFirstBodyLine = 5;

// A character of the grid, by its line and column.
struct Spot {
    std::size_t line, column;
};

// Where the colour of the frame, the headings and the entries is always in
// force: the header's corner, the first letter of the Callers heading, the
// first character of the first body row (a record or a full stop).
inline constexpr Spot kFrameSpot{0, 0};
inline constexpr Spot kHeadingSpot{kHeadingLine, 1 + kColumns[0].blanksBeforeHeading};
inline constexpr Spot kEntrySpot{kFirstBodyLine, 1};

}  // namespace brennik::grid
