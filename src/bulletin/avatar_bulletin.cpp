// SPDX-License-Identifier: MIT
// The AVATAR bulletin: opened by a form feed, the attribute command 0x16 0x01
// attr wherever a role's part begins, and runs of one character (rules, blanks
// around headings, full stops of an exhausted cell) as repeat codes 0x19 ch n.
// A count of 26 is the byte 0x1A, which is data here and never the end of the
// file.

#include "bulletin/avatar_bulletin.hpp"

#include "bulletin/bulletin_file.hpp"

namespace brennik {

bool writeAvatarBulletin(const RunSettings& settings, const BulletinLayout& layout, const ColourScheme& colours,
                         const IndexFiles& indexFiles, RunFile& out) {
    RoleCodes codes;
    for (ColourRole role : kForegroundRoles) {
        const auto& code = colours.avatarCode[roleIndex(role)];
        codes[roleIndex(role)] = std::string_view(reinterpret_cast<const char*>(code.data()), code.size());
    }

    if (!startOutput(out)) return false;
    putBytes(out, "\f");
    BulletinLines lines = startBulletinLines(layout, settings.title, indexFiles, settings.listLength);
    while (auto line = nextLine(lines)) putLine(out, *line, &codes, Runs::RepeatCodes);
    return finishOutput(out);
}

}  // namespace brennik
