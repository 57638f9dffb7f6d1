// The plain-text bulletin: the grid's lines as they are, in text mode.

#include "bulletin/plain_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

bool writePlainBulletin(const RunSettings& settings, const BulletinLayout& layout, const IndexFiles& indexFiles) {
    std::string name = settings.baseName + ".ASC";
    ReplacementFile out;
    if (!openBulletin(out, name)) return false;

    putText(out, grid::headerLine() + "\n");
    putText(out, grid::titleLine(layout, settings.title) + "\n");
    putText(out, grid::ruleLine(grid::kTopRule) + "\n");
    putText(out, grid::headingLine() + "\n");
    putText(out, grid::ruleLine(grid::kSeparatorRule) + "\n");
    BulletinSource source = openBulletinSource(indexFiles);
    for (unsigned row = 0; row < settings.listLength; ++row)
        putText(out, grid::bodyRow(nextBulletinRow(source)) + "\n");
    putText(out, grid::ruleLine(grid::kBottomRule) + "\n");
    putText(out, grid::footerLine() + "\n");

    return finishBulletin(out, name);
}

}  // namespace brennik
