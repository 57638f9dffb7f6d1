// SPDX-License-Identifier: MIT
// The grid of a Brennik bulletin read back from the characters a file draws:
// the frame's corners and bars where the grid has them, the title between
// the bars of its line, and the three cells of every body row up to the
// bottom rule, each cell its count and its name. An exhausted cell (all full
// stops) reads as empty. The colours come from the places of the grid where
// each role's code is always in force.

#include "view/grid_reading.hpp"

#include <string_view>

#include "bulletin/grid_geometry.hpp"
#include "bulletin/page/rendering_output.hpp"

namespace brennik::view {

namespace {

using grid::kBars;
using namespace page;
constexpr std::size_t kGridWidth = grid::kLineWidth;

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

bool framedLine(const std::string& line, std::string_view left, std::string_view right) {
    return line.size() == kGridWidth && line.front() == left.front() && line.back() == right.front();
}

bool framedLine(const std::string& line, const grid::Rule& rule) { return framedLine(line, rule.left, rule.right); }

// A cell's text: the count up to the first blank, then the name.
RankedEntry entryOf(std::string_view cell) {
    if (cell.find_first_not_of('.') == std::string_view::npos) return {};
    std::string_view text = trimmed(cell);
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, blank)), std::string(trimmed(text.substr(blank + 1)))};
}

}  // namespace

std::optional<DrawnText> drawnText(std::span<const std::uint8_t> content, Format format) {
    DrawnText text;
    text.lines.emplace_back();
    std::uint64_t bytes = 0;
    GridLookReading looks;
    TokenReader reader = readTokens(content, format);
    while (std::optional<Token> token = nextToken(reader)) {
        readGridLooks(looks, *token);
        if (token->kind == TokenKind::LineFeed) {
            text.lines.emplace_back();
            if (text.lines.size() > kMostLines) return std::nullopt;
        } else if (token->kind == TokenKind::Character) {
            text.lines.back() += static_cast<char>(token->byte);
            if (++bytes > kMostBytes) return std::nullopt;
        }
    }
    if (text.lines.back().empty()) text.lines.pop_back();
    text.looks = looks.looks;
    return text;
}

std::optional<Rankings> rankingsOf(const DrawnText& text) {
    const std::vector<std::string>& lines = text.lines;
    using grid::kBar;
    const std::string header = std::string(grid::kHeaderStart) + std::string(grid::kLabel);
    if (lines.size() < grid::kFirstBodyLine + 3 || lines[0].substr(0, header.size()) != header ||
        !framedLine(lines[grid::kTitleLine], kBar, kBar) || !framedLine(lines[grid::kTopRuleLine], grid::kTopRule) ||
        !framedLine(lines[grid::kHeadingLine], kBar, kBar) ||
        !framedLine(lines[grid::kSeparatorLine], grid::kSeparatorRule))
        return std::nullopt;
    Rankings rankings;
    rankings.title = std::string(trimmed(std::string_view(lines[grid::kTitleLine]).substr(1, kGridWidth - 2)));
    for (std::size_t at = grid::kFirstBodyLine; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (framedLine(line, grid::kBottomRule)) {
            // Every spot lies on a line of the whole grid's width.
            rankings.looks = text.looks;
            return rankings;
        }
        if (!framedLine(line, kBar, kBar) || line[kBars[1]] != kBar.front() || line[kBars[2]] != kBar.front())
            return std::nullopt;
        std::array<RankedEntry, 3>& row = rankings.rows.emplace_back();
        for (std::size_t column = 0; column < 3; ++column)
            row[column] = entryOf(std::string_view(line).substr(kBars[column] + 1,
                                                                kBars[column + 1] - kBars[column] - 1));
    }
    return std::nullopt;
}

}  // namespace brennik::view
