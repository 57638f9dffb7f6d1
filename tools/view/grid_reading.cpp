// SPDX-License-Identifier: MIT
// The grid of a Brennik bulletin read back from the characters a file draws:
// the frame's corners and bars where the grid has them, the title between
// the bars of its line, and the three cells of every body row up to the
// bottom rule. An exhausted cell (all full stops) reads as empty.

#include "view/grid_reading.hpp"

#include <string_view>

#include "view/view_output.hpp"

namespace brennik::view {

namespace {

constexpr std::size_t kGridWidth = 79;
constexpr std::array<std::size_t, 4> kBars = {0, 24, 51, 78};

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

bool framedLine(const std::string& line, char left, char right) {
    return line.size() == kGridWidth && line.front() == left && line.back() == right;
}

}  // namespace

std::optional<std::vector<std::string>> drawnLines(std::span<const std::uint8_t> content, Format format) {
    std::vector<std::string> lines(1);
    std::uint64_t bytes = 0;
    TokenReader reader = readTokens(content, format);
    while (std::optional<Token> token = nextToken(reader)) {
        if (token->kind == TokenKind::LineFeed) {
            lines.emplace_back();
            if (lines.size() > kMostLines) return std::nullopt;
        } else if (token->kind == TokenKind::Character) {
            lines.back() += static_cast<char>(token->byte);
            if (++bytes > kMostBytes) return std::nullopt;
        }
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::optional<Rankings> rankingsOf(const std::vector<std::string>& lines) {
    constexpr std::string_view kHeader = "\xD5\xCD" "Brennik v3.0";
    if (lines.size() < 8 || lines[0].substr(0, kHeader.size()) != kHeader || !framedLine(lines[1], '\xB3', '\xB3') ||
        !framedLine(lines[2], '\xC6', '\xB5') || !framedLine(lines[4], '\xC3', '\xB4'))
        return std::nullopt;
    Rankings rankings;
    rankings.title = std::string(trimmed(std::string_view(lines[1]).substr(1, kGridWidth - 2)));
    for (std::size_t at = 5; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (framedLine(line, '\xD4', '\xBE')) return rankings;
        if (!framedLine(line, '\xB3', '\xB3') || line[kBars[1]] != '\xB3' || line[kBars[2]] != '\xB3')
            return std::nullopt;
        std::array<std::string, 3>& row = rankings.rows.emplace_back();
        for (std::size_t column = 0; column < 3; ++column) {
            std::string_view cell =
                std::string_view(line).substr(kBars[column] + 1, kBars[column + 1] - kBars[column] - 1);
            if (cell.find_first_not_of('.') != std::string_view::npos) row[column] = std::string(trimmed(cell));
        }
    }
    return std::nullopt;
}

}  // namespace brennik::view
