// SPDX-License-Identifier: MIT
// The plain-text bulletin: the grid's lines as they are, each ended by CR LF
// as a DOS text-mode write stores its line ends.

#include "bulletin/plain_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

bool writePlainBulletin(const RunSettings& settings, const BulletinLayout& layout, const IndexFiles& indexFiles,
                        RunFile& out) {
    if (!startOutput(out)) return false;
    BulletinLines lines = startBulletinLines(layout, settings.title, indexFiles, settings.listLength);
    while (auto line = nextLine(lines)) putLine(out, *line);
    return finishOutput(out);
}

}  // namespace brennik
