// The ANSI bulletin: the plain bulletin's characters with SGR codes between
// them. Each role's code is written wherever its part begins, even when that
// colour is in force already, so that every line stands on its own.

#include "bulletin/ansi_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

bool writeAnsiBulletin(const RunSettings& settings, const BulletinLayout& layout, const ColourScheme& colours,
                       const IndexFiles& indexFiles) {
    const std::string& frame = colours.ansiCode[roleIndex(ColourRole::Frame)];
    const std::string& title1 = colours.ansiCode[roleIndex(ColourRole::Title1)];
    const std::string& title2 = colours.ansiCode[roleIndex(ColourRole::Title2)];
    const std::string& users = colours.ansiCode[roleIndex(ColourRole::Users)];
    const std::string bar(1, grid::kBar);

    std::string name = settings.baseName + ".ANS";
    ReplacementFile out;
    if (!openBulletin(out, name)) return false;

    putText(out, "\x1B[2J" + frame + grid::headerLine() + "\n");

    putText(out, grid::colouredTitleLine(layout, settings.title, frame, title1) + "\n");

    putText(out, frame + grid::ruleLine(grid::kTopRule) + "\n");

    std::string line = frame + bar;
    for (const CategoryFacts& facts : kCategoryFacts) {
        line += std::string(facts.blanksBeforeHeading, ' ') + title2 + std::string(facts.heading);
        line += std::string(facts.blanksAfterHeading, ' ') + frame + bar;
    }
    putText(out, line + "\n");

    putText(out, frame + grid::ruleLine(grid::kSeparatorRule) + "\n");

    BulletinSource source = openBulletinSource(indexFiles);
    for (unsigned row = 0; row < settings.listLength; ++row) {
        line = frame + bar;
        for (const BulletinCell& cell : nextBulletinRow(source)) line += users + cell.text + frame + bar;
        putText(out, line + "\n");
    }

    putText(out, frame + grid::ruleLine(grid::kBottomRule) + "\n");
    putText(out, "  " + frame + std::string(grid::kCreatedBy) + "  " + std::string(grid::kCredit) + "\n");
    putText(out, "\x1B[0m");

    return finishBulletin(out, name);
}

}  // namespace brennik
