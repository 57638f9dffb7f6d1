// The AVATAR bulletin. Runs of one character (rules, blanks around headings,
// full stops of an exhausted cell) go out as repeat codes 0x19 ch n; a count of
// 26 is the byte 0x1A, which is data here and never the end of the file.

#include "bulletin/avatar_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

namespace {

std::string repeat(char c, std::size_t count) {
    return std::string{'\x19', c, static_cast<char>(count)};
}

std::string codeText(const std::array<std::uint8_t, 3>& code) {
    return std::string(reinterpret_cast<const char*>(code.data()), code.size());
}

std::string avatarRule(const std::string& frame, const grid::Rule& rule) {
    std::string line = frame + rule.left;
    for (const CategoryFacts& facts : kCategoryFacts) {
        if (&facts != &kCategoryFacts.front()) line += rule.junction;
        line += repeat(rule.fill, facts.cellWidth);
    }
    return line + rule.right + "\r\n";
}

}  // namespace

bool writeAvatarBulletin(const RunSettings& settings, const BulletinLayout& layout, const ColourScheme& colours,
                         const IndexFiles& indexFiles) {
    const std::string frame = codeText(colours.avatarCode[roleIndex(ColourRole::Frame)]);
    const std::string title1 = codeText(colours.avatarCode[roleIndex(ColourRole::Title1)]);
    const std::string title2 = codeText(colours.avatarCode[roleIndex(ColourRole::Title2)]);
    const std::string users = codeText(colours.avatarCode[roleIndex(ColourRole::Users)]);
    const std::string bar(1, grid::kBar);

    std::string name = settings.baseName + ".BBS";
    ReplacementFile out;
    if (!openBulletin(out, name)) return false;

    putBytes(out, "\f" + frame + grid::kHeaderLeft + grid::kHeaderFill + std::string(grid::kLabel) +
                      repeat(grid::kHeaderFill, grid::kHeaderFillAfterLabel) + grid::kHeaderRight + "\r\n");

    putBytes(out, grid::colouredTitleLine(layout, settings.title, frame, title1) + "\r\n");

    putBytes(out, avatarRule(frame, grid::kTopRule));

    std::string line = frame + bar;
    for (const CategoryFacts& facts : kCategoryFacts) {
        line += repeat(' ', facts.blanksBeforeHeading) + title2 + std::string(facts.heading);
        line += repeat(' ', facts.blanksAfterHeading) + frame + bar;
    }
    putBytes(out, line + "\r\n");

    putBytes(out, avatarRule(frame, grid::kSeparatorRule));

    BulletinSource source = openBulletinSource(indexFiles);
    for (unsigned row = 0; row < settings.listLength; ++row) {
        line = frame + bar;
        BulletinRow cells = nextBulletinRow(source);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const BulletinCell& cell = cells[i];
            line += users + (cell.exhausted ? repeat('.', kCategoryFacts[i].cellWidth) : cell.text) + frame + bar;
        }
        putBytes(out, line + "\r\n");
    }

    putBytes(out, avatarRule(frame, grid::kBottomRule));
    putBytes(out, "  " + frame + std::string(grid::kCreatedBy) + "  " + std::string(grid::kCredit) + "\r\n");

    return finishBulletin(out, name);
}

}  // namespace brennik
