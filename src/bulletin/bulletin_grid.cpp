// The grid that all three renderings share: 79 columns, frame bars at columns
// 0, 24, 51 and 78, and one body row per place, drawn from the three index
// files side by side so that each column runs out on its own.

#include "bulletin/bulletin_grid.hpp"

#include <algorithm>
#include <cstdio>

#include "run/failure.hpp"

namespace brennik {

namespace {

constexpr std::size_t kBlockRecords = 256;

std::string cellText(Category category, std::span<const std::uint8_t> record) {
    std::uint16_t count = readU16(record, IndexRecord::kCount);
    std::size_t width = grid::kCellWidth[static_cast<std::size_t>(category)];
    std::size_t digits = category == Category::Callers ? 4 : 5;

    std::string number = std::to_string(count);
    std::string text(number.size() < digits ? digits - number.size() : 0, ' ');
    text += number;
    if (category != Category::Callers) text += 'K';
    text += ' ';
    auto name = record.subspan(IndexRecord::kName, IndexRecord::kNameWidth);
    for (std::uint8_t c : name) {
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    // A name field is always 35 characters long, so the text always fills its cell.
    text.resize(width, ' ');
    return text;
}

std::optional<std::span<const std::uint8_t>> nextRecord(BulletinSource::Column& column) {
    if (!column.known || column.offset + IndexRecord::kSize > column.length) return std::nullopt;
    if (column.blockStart + IndexRecord::kSize > column.blockEnd) {
        std::uint64_t wanted = std::min<std::uint64_t>(column.length - column.offset, column.block.size());
        auto got = readAt(column.index->file, column.offset, std::span(column.block).first(wanted));
        if (!got) {
            throw Failure{1, "Read Error on " + std::string(indexFileName(column.index->category)) + ".\n"};
        }
        column.blockStart = 0;
        column.blockEnd = *got;
        // A record cut short is the end of the column.
        if (column.blockEnd < IndexRecord::kSize) {
            column.length = column.offset;
            return std::nullopt;
        }
    }
    auto record = std::span<const std::uint8_t>(column.block).subspan(column.blockStart, IndexRecord::kSize);
    column.blockStart += IndexRecord::kSize;
    column.offset += IndexRecord::kSize;
    return record;
}

}  // namespace

BulletinLayout computeBulletinLayout(std::string_view title) {
    BulletinLayout layout;
    layout.titleLength = static_cast<std::uint16_t>(std::min<std::size_t>(title.size(), 70));
    layout.centreOffset = static_cast<std::uint16_t>((80 - layout.titleLength) / 2);
    return layout;
}

BulletinSource openBulletinSource(const IndexFiles& indexFiles) {
    BulletinSource source;
    for (std::size_t i = 0; i < 3; ++i) {
        BulletinSource::Column& column = source.columns[i];
        column.index = &indexFiles[i];
        column.block.resize(kBlockRecords * IndexRecord::kSize);
        auto length = fileSize(indexFiles[i].file);
        column.known = length.has_value();
        column.length = length.value_or(0);
    }
    return source;
}

BulletinRow nextBulletinRow(BulletinSource& source) {
    BulletinRow row;
    for (std::size_t i = 0; i < 3; ++i) {
        Category category = source.columns[i].index->category;
        if (auto record = nextRecord(source.columns[i])) {
            row[i].exhausted = false;
            row[i].text = cellText(category, *record);
        } else {
            row[i].text.assign(grid::kCellWidth[i], '.');
        }
    }
    return row;
}

namespace grid {

std::string headerLine() {
    std::string line(1, kHeaderLeft);
    line += kHeaderFill;
    line += kLabel;
    line.append(kHeaderFillAfterLabel, kHeaderFill);
    line += kHeaderRight;
    return line;
}

std::string ruleLine(const Rule& rule) {
    std::string line(1, rule.left);
    line.append(kCellWidth[0], rule.fill);
    line += rule.junction;
    line.append(kCellWidth[1], rule.fill);
    line += rule.junction;
    line.append(kCellWidth[2], rule.fill);
    line += rule.right;
    return line;
}

std::string headingLine() {
    std::string line(1, kBar);
    for (const Heading& heading : kHeadings) {
        line.append(heading.before, ' ');
        line += heading.text;
        line.append(heading.after, ' ');
        line += kBar;
    }
    return line;
}

std::string titleLine(const BulletinLayout& layout, std::string_view title) {
    return colouredTitleLine(layout, title, "", "");
}

std::string colouredTitleLine(const BulletinLayout& layout, std::string_view title, std::string_view frameCode,
                              std::string_view titleCode) {
    std::string line(frameCode);
    line += kBar;
    line.append(layout.centreOffset - 1u, ' ');
    line += titleCode;
    line += title.substr(0, layout.titleLength);
    line.append(78u - layout.centreOffset - layout.titleLength, ' ');
    line += frameCode;
    line += kBar;
    return line;
}

std::string bodyRow(const BulletinRow& row) {
    std::string line(1, kBar);
    for (const BulletinCell& cell : row) {
        line += cell.text;
        line += kBar;
    }
    return line;
}

std::string footerLine() {
    return "  " + std::string(kCreatedBy) + "  " + std::string(kCredit);
}

}  // namespace grid

}  // namespace brennik
