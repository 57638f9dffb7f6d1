// The plain-text bulletin: the grid's lines as they are, each ended by CR LF
// as a DOS text-mode write stores its line ends.

#include "bulletin/plain_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

bool writePlainBulletin(const RunSettings& settings, const BulletinLayout& layout, const IndexFiles& indexFiles,
                        const std::optional<Place>& place) {
    std::string name = bulletinName(settings.baseName, Rendering::Plain);
    ReplacementFile out;
    if (!openBulletin(out, place, name)) return false;
    BulletinLines lines = startBulletinLines(layout, settings.title, indexFiles, settings.listLength);
    while (auto line = nextLine(lines)) putLine(out, *line);
    return finishBulletin(out, name);
}

}  // namespace brennik
