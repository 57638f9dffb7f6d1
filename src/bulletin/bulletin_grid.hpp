// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// The layout of a title as the control file leaves it, 70 characters at most.
BulletinLayout computeBulletinLayout(std::string_view title);

// One cell of a body row: a ranked user's text cut to the column's width, or
// an exhausted cell, without text, which every rendering draws as the
// column's full stops.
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

// The colour a piece of a line is drawn in: one of the four roles of the
// colour scheme, or Kept, the colour left in force by what came before.
enum class PieceRole { Frame, Title1, Title2, Users, Kept };

// A piece of a bulletin line: text, or a run of one character, which the
// AVATAR bulletin sends as a repeat code and the others write out.
struct Piece {
    PieceRole role = PieceRole::Frame;
    std::string_view text;
    char fill = 0;
    std::uint8_t count = 0;  // a run when above 0
};

// The bulletin's lines, in the order every rendering writes them: header,
// title, top rule, headings, separator, the body rows, bottom rule, footer.
// Every line is built here and only here; a rendering only encodes pieces.
struct BulletinLines {
    BulletinLayout layout;
    std::string_view title;
    unsigned rows = 0;
    BulletinSource source;
    std::size_t next = 0;  // the line to come, counted from the header
    std::array<Piece, 16> pieces;
    BulletinRow row;       // the cells the current body row refers to
};

BulletinLines startBulletinLines(const BulletinLayout& layout, std::string_view title, const IndexFiles& indexFiles,
                                 unsigned rows);

// The next line's pieces, valid until the next call; nothing after the footer.
// Throws "Read Error on %s." when an index file cannot be read.
std::optional<std::span<const Piece>> nextLine(BulletinLines& lines);

}  // namespace brennik
