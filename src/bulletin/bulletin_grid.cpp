// The grid that all three renderings share: 79 columns, frame bars at columns
// 0, 24, 51 and 78, and one body row per place, drawn from the three index
// files side by side so that each column runs out on its own.

#include "bulletin/bulletin_grid.hpp"

#include <algorithm>

namespace brennik {

namespace {

std::string cellText(const CategoryFacts& facts, const IndexRecord& record) {
    std::string number = std::to_string(record.count);
    std::string text(number.size() < facts.countDigits ? facts.countDigits - number.size() : 0, ' ');
    text += number;
    if (facts.kilobytes) text += 'K';
    text += ' ';
    text += record.name;
    // A name field is always 35 characters long, so the text always fills its cell.
    text.resize(facts.cellWidth, ' ');
    return text;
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
    for (std::size_t column = 0; column < kCategoryFacts.size(); ++column) {
        for (const IndexFile& index : indexFiles)
            if (index.category == kCategoryFacts[column].category) source.columns[column] = openIndexReader(index);
    }
    return source;
}

BulletinRow nextBulletinRow(BulletinSource& source) {
    BulletinRow row;
    for (std::size_t column = 0; column < kCategoryFacts.size(); ++column) {
        const CategoryFacts& facts = kCategoryFacts[column];
        if (auto record = nextIndexRecord(source.columns[column])) {
            row[column].exhausted = false;
            row[column].text = cellText(facts, *record);
        } else {
            row[column].text.assign(facts.cellWidth, '.');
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
    for (const CategoryFacts& facts : kCategoryFacts) {
        if (&facts != &kCategoryFacts.front()) line += rule.junction;
        line.append(facts.cellWidth, rule.fill);
    }
    line += rule.right;
    return line;
}

std::string headingLine() {
    std::string line(1, kBar);
    for (const CategoryFacts& facts : kCategoryFacts) {
        line.append(facts.blanksBeforeHeading, ' ');
        line += facts.heading;
        line.append(facts.blanksAfterHeading, ' ');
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
