// SPDX-License-Identifier: MIT
// The ANSI bulletin: the plain bulletin's characters with SGR codes between
// them, opened by a screen clear and closed by an attribute reset. Each role's
// code is written wherever its part of a line begins, so every line stands on
// its own; the codes are the only bytes the plain bulletin does not have.

#include "bulletin/ansi_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

RoleCodes ansiRoleCodes(const ColourScheme& colours) {
    RoleCodes codes;
    for (ColourRole role : kForegroundRoles) codes[roleIndex(role)] = colours.ansiCode[roleIndex(role)];
    return codes;
}

bool writeAnsiBulletin(const RunSettings& settings, const BulletinLayout& layout, const ColourScheme& colours,
                       const IndexFiles& indexFiles, RunFile& out) {
    RoleCodes codes = ansiRoleCodes(colours);
    if (!startOutput(out)) return false;
    putBytes(out, "\x1B[2J");
    BulletinLines lines = startBulletinLines(layout, settings.title, indexFiles, settings.listLength);
    while (auto line = nextLine(lines)) putLine(out, *line, &codes);
    putBytes(out, "\x1B[0m");
    return finishOutput(out);
}

}  // namespace brennik
