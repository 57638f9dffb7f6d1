#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ranking/index_file.hpp"

namespace brennik {

// Where the title goes: it starts at column centreOffset, counted from 0 at the
// left frame bar.
struct BulletinLayout {
    std::uint16_t titleLength = 0;
    std::uint16_t centreOffset = 40;
};

BulletinLayout computeBulletinLayout(std::string_view title);

// One cell of a body row: a ranked user's text cut to the column's width, or
// the full stops of a column that has run out.
struct BulletinCell {
    bool exhausted = true;
    std::string text;
};

using BulletinRow = std::array<BulletinCell, 3>;

// The three index files read side by side, each from its own position, in
// the order of the bulletin's columns.
struct BulletinSource {
    std::array<IndexReader, 3> columns;
};

// Sets the three index files back to their first record.
BulletinSource openBulletinSource(const IndexFiles& indexFiles);

// The next row: for each category, Callers first, its next record or an
// exhausted cell. Throws "Read Error on %s." when an index file cannot be read.
BulletinRow nextBulletinRow(BulletinSource& source);

// The parts of the grid, in code page 437.
namespace grid {
inline constexpr char kBar = '\xB3';
inline constexpr std::string_view kLabel = "Brennik v3.0";
inline constexpr std::string_view kCreatedBy = "Created by Brennik v3.0";
inline constexpr std::string_view kCredit = "for the Opus CBCS SysOp";
// A rule: its left end, the fill character, the two junctions and the right end.
struct Rule {
    char left, fill, junction, right;
};
inline constexpr Rule kTopRule = {'\xC6', '\xCD', '\xD1', '\xB5'};
inline constexpr Rule kSeparatorRule = {'\xC3', '\xC4', '\xC5', '\xB4'};
inline constexpr Rule kBottomRule = {'\xD4', '\xCD', '\xCF', '\xBE'};
inline constexpr char kHeaderLeft = '\xD5', kHeaderFill = '\xCD', kHeaderRight = '\xB8';
inline constexpr std::size_t kHeaderFillAfterLabel = 64;

std::string headerLine();
std::string ruleLine(const Rule& rule);
std::string headingLine();
std::string titleLine(const BulletinLayout& layout, std::string_view title);
// The title line of a colour rendering: the frame's code before the bar and
// the blanks left of the title, the title's code before the title and the
// blanks right of it. The blanks go out one by one in every rendering.
std::string colouredTitleLine(const BulletinLayout& layout, std::string_view title, std::string_view frameCode,
                              std::string_view titleCode);
std::string bodyRow(const BulletinRow& row);
std::string footerLine();
}  // namespace grid

}  // namespace brennik
