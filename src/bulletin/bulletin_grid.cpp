// SPDX-License-Identifier: MIT
// The grid that all three renderings share, laid out by the grid's geometry
// (79 columns, frame bars at columns 0, 24, 51 and 78), one body row per
// place, drawn from the three index files side by side so that each column
// runs out on its own. Each line is built here once, as pieces that carry
// their colour role; the plain, ANSI and AVATAR writers only encode the
// pieces.

#include "bulletin/bulletin_grid.hpp"

#include "bulletin/grid_geometry.hpp"
#include "core/run_settings.hpp"

namespace brennik {

namespace {

using grid::Column;
using grid::kBar;
using grid::kColumns;
using grid::kFooter;
using grid::kFooterLead;
using grid::kHeaderEnd;
using grid::kHeaderFill;
using grid::kHeaderStart;
using grid::kLabel;
using grid::kLineWidth;
using grid::Rule;

// The header's label starts at column 2; the fill brings the line to its width.
constexpr std::uint8_t kHeaderFillAfterLabel = kLineWidth - kHeaderStart.size() - kLabel.size() - kHeaderEnd.size();
static_assert(kHeaderFillAfterLabel == 64);

// Blanks to take the title's gaps from; the gaps are text in every rendering.
constexpr std::string_view kBlanks = "                                                                               ";
static_assert(kBlanks.size() == kLineWidth);

std::string cellText(const Column& column, const IndexRecord& record) {
    std::string number = std::to_string(record.count);
    std::string text(number.size() < column.countDigits ? column.countDigits - number.size() : 0, ' ');
    text += number;
    if (column.kilobytes) text += 'K';
    text += ' ';
    text += record.name;
    // A name field is always 35 characters long, so the text always fills its cell.
    text.resize(column.cellWidth, ' ');
    return text;
}

Piece text(PieceRole role, std::string_view text) { return Piece{role, text, 0, 0}; }
Piece run(PieceRole role, char fill, std::uint8_t count) { return Piece{role, {}, fill, count}; }

// Collects the pieces of one line in the line cursor's storage.
struct LineBuilder {
    std::array<Piece, 16>& pieces;
    std::size_t size = 0;
    void operator+=(const Piece& piece) { pieces[size++] = piece; }
    std::span<const Piece> done() const { return std::span<const Piece>(pieces.data(), size); }
};

void addRule(LineBuilder& line, const Rule& rule) {
    line += text(PieceRole::Frame, rule.left);
    for (const Column& column : kColumns) {
        if (&column != &kColumns.front()) line += text(PieceRole::Frame, rule.junction);
        line += run(PieceRole::Frame, rule.fill, column.cellWidth);
    }
    line += text(PieceRole::Frame, rule.right);
}

void addTitle(LineBuilder& line, const BulletinLayout& layout, std::string_view title) {
    line += text(PieceRole::Frame, kBar);
    line += text(PieceRole::Frame, kBlanks.substr(0, layout.centreOffset - 1u));
    line += text(PieceRole::Title1, title.substr(0, layout.titleLength));
    line += text(PieceRole::Title1, kBlanks.substr(0, kLineWidth - 1 - layout.centreOffset - layout.titleLength));
    line += text(PieceRole::Frame, kBar);
}

void addHeadings(LineBuilder& line) {
    line += text(PieceRole::Frame, kBar);
    for (const Column& column : kColumns) {
        line += run(PieceRole::Frame, ' ', column.blanksBeforeHeading);
        line += text(PieceRole::Title2, column.heading);
        line += run(PieceRole::Title2, ' ', column.blanksAfterHeading);
        line += text(PieceRole::Frame, kBar);
    }
}

void addBodyRow(LineBuilder& line, const BulletinRow& row) {
    line += text(PieceRole::Frame, kBar);
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        line += row[i].exhausted ? run(PieceRole::Users, '.', kColumns[i].cellWidth) : text(PieceRole::Users, row[i].text);
        line += text(PieceRole::Frame, kBar);
    }
}

}  // namespace

// The control file cuts every title to its limit, which leaves a gap of three
// blanks at least on either side.
static_assert(kTitleLimit + 6 <= kLineWidth - 2);

BulletinLayout computeBulletinLayout(std::string_view title) {
    BulletinLayout layout;
    layout.titleLength = static_cast<std::uint16_t>(title.size());
    layout.centreOffset = static_cast<std::uint16_t>((kLineWidth + 1 - layout.titleLength) / 2);
    return layout;
}

BulletinSource openBulletinSource(const IndexFiles& indexFiles) {
    BulletinSource source;
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        for (const IndexFile& index : indexFiles)
            if (index.category == kColumns[column].category) source.columns[column] = openIndexReader(index);
    }
    return source;
}

BulletinRow nextBulletinRow(BulletinSource& source) {
    BulletinRow row;
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        if (auto record = nextIndexRecord(source.columns[column])) {
            row[column].exhausted = false;
            row[column].text = cellText(kColumns[column], *record);
        }
    }
    return row;
}

BulletinLines startBulletinLines(const BulletinLayout& layout, std::string_view title, const IndexFiles& indexFiles,
                                 unsigned rows) {
    BulletinLines lines;
    lines.layout = layout;
    lines.title = title;
    lines.rows = rows;
    lines.source = openBulletinSource(indexFiles);
    return lines;
}

std::optional<std::span<const Piece>> nextLine(BulletinLines& lines) {
    constexpr std::size_t kBodyStart = grid::kFirstBodyLine;
    const std::size_t at = lines.next++;
    LineBuilder line{lines.pieces};
    if (at == 0) {
        line += text(PieceRole::Frame, kHeaderStart);
        line += text(PieceRole::Frame, kLabel);
        line += run(PieceRole::Frame, kHeaderFill, kHeaderFillAfterLabel);
        line += text(PieceRole::Frame, kHeaderEnd);
    } else if (at == grid::kTitleLine) {
        addTitle(line, lines.layout, lines.title);
    } else if (at == grid::kTopRuleLine) {
        addRule(line, grid::kTopRule);
    } else if (at == grid::kHeadingLine) {
        addHeadings(line);
    } else if (at == grid::kSeparatorLine) {
        addRule(line, grid::kSeparatorRule);
    } else if (at < kBodyStart + lines.rows) {
        lines.row = nextBulletinRow(lines.source);
        addBodyRow(line, lines.row);
    } else if (at == kBodyStart + lines.rows) {
        addRule(line, grid::kBottomRule);
    } else if (at == kBodyStart + lines.rows + 1) {
        // The footer's lead takes the colour the bottom rule left.
        line += text(PieceRole::Kept, kFooterLead);
        line += text(PieceRole::Frame, kFooter);
    } else {
        return std::nullopt;
    }
    return line.done();
}

}  // namespace brennik
