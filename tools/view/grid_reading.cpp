// SPDX-License-Identifier: MIT
// The grid of a Brennik bulletin read back from the characters a file draws:
// the frame's corners and bars where the grid has them, the title between
// the bars of its line, and the three cells of every body row up to the
// bottom rule, each cell its count and its name. An exhausted cell (all full
// stops) reads as empty. The colours come from fixed places of the grid,
// where each role's code always stands.

#include "view/grid_reading.hpp"

#include <string_view>

#include "view/view_output.hpp"

namespace brennik::view {

namespace {

constexpr std::size_t kGridWidth = DrawnText::kLookedColumns;
constexpr std::array<std::size_t, 4> kBars = {0, 24, 51, 78};

// Where each role colours the grid, as line and column: the header's corner;
// the last blank right of the title, which TITLE1 colours whatever the
// title's length (empty too); the C of the Callers heading; the first
// character of the first body row, a record or a full stop.
struct Spot {
    std::size_t line, column;
};
constexpr Spot kFrameSpot{0, 0}, kTitleSpot{1, 77}, kHeadingSpot{3, 6}, kEntrySpot{5, 1};

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

bool framedLine(const std::string& line, char left, char right) {
    return line.size() == kGridWidth && line.front() == left && line.back() == right;
}

// A cell's text: the count up to the first blank, then the name.
RankedEntry entryOf(std::string_view cell) {
    if (cell.find_first_not_of('.') == std::string_view::npos) return {};
    std::string_view text = trimmed(cell);
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, blank)), std::string(trimmed(text.substr(blank + 1)))};
}

Look lookAt(const DrawnText& text, Spot spot) { return text.firstLooks[spot.line][spot.column]; }

}  // namespace

std::optional<DrawnText> drawnText(std::span<const std::uint8_t> content, Format format) {
    DrawnText text;
    text.lines.emplace_back();
    text.firstLooks.emplace_back();
    std::uint64_t bytes = 0;
    Look look;
    TokenReader reader = readTokens(content, format);
    while (std::optional<Token> token = nextToken(reader)) {
        follow(look, *token);
        if (token->kind == TokenKind::LineFeed) {
            text.lines.emplace_back();
            if (text.lines.size() > kMostLines) return std::nullopt;
            if (text.firstLooks.size() < DrawnText::kLookedLines) text.firstLooks.emplace_back();
        } else if (token->kind == TokenKind::Character) {
            text.lines.back() += static_cast<char>(token->byte);
            if (++bytes > kMostBytes) return std::nullopt;
            if (text.lines.size() <= DrawnText::kLookedLines && text.lines.back().size() <= DrawnText::kLookedColumns)
                text.firstLooks.back().push_back(look);
        }
    }
    if (text.lines.back().empty()) text.lines.pop_back();
    return text;
}

std::optional<Rankings> rankingsOf(const DrawnText& text) {
    const std::vector<std::string>& lines = text.lines;
    constexpr std::string_view kHeader = "\xD5\xCD" "Brennik v3.0";
    if (lines.size() < 8 || lines[0].substr(0, kHeader.size()) != kHeader || !framedLine(lines[1], '\xB3', '\xB3') ||
        !framedLine(lines[2], '\xC6', '\xB5') || !framedLine(lines[3], '\xB3', '\xB3') ||
        !framedLine(lines[4], '\xC3', '\xB4'))
        return std::nullopt;
    Rankings rankings;
    rankings.title = std::string(trimmed(std::string_view(lines[1]).substr(1, kGridWidth - 2)));
    for (std::size_t at = 5; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (framedLine(line, '\xD4', '\xBE')) {
            // Every spot lies on a line of the whole grid's width.
            rankings.frame = lookAt(text, kFrameSpot);
            rankings.titleLook = lookAt(text, kTitleSpot);
            rankings.headings = lookAt(text, kHeadingSpot);
            rankings.entries = lookAt(text, kEntrySpot);
            return rankings;
        }
        if (!framedLine(line, '\xB3', '\xB3') || line[kBars[1]] != '\xB3' || line[kBars[2]] != '\xB3')
            return std::nullopt;
        std::array<RankedEntry, 3>& row = rankings.rows.emplace_back();
        for (std::size_t column = 0; column < 3; ++column)
            row[column] = entryOf(std::string_view(line).substr(kBars[column] + 1,
                                                                kBars[column + 1] - kBars[column] - 1));
    }
    return std::nullopt;
}

}  // namespace brennik::view
