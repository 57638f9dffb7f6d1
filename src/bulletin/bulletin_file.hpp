#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bulletin/bulletin_grid.hpp"
#include "platform/replacement_file.hpp"

namespace brennik {

// The three renderings, in the order they are written.
enum class Rendering { Plain, Ansi, Avatar };

// The bulletin's file name: the base name and the rendering's extension.
std::string bulletinName(std::string_view baseName, Rendering rendering);

// Where each rendering goes, by Rendering; nothing where its directory cannot
// be reached (missing, or behind a link that is not the running user's or
// root's). Found once, before the ranking, so that the run knows every place
// it will write.
struct BulletinPlaces {
    std::array<std::optional<Place>, 3> of;
};
BulletinPlaces findBulletinPlaces(std::string_view baseName, const File& board);

// Starts writing a bulletin at its place. When it cannot be created, reports
// "Open error on %s." and gives false: that bulletin is skipped and the run
// goes on.
bool openBulletin(ReplacementFile& bulletin, const std::optional<Place>& place, const std::string& name);

// Puts the finished bulletin in place of the old one, or reports "Write Error
// on %s.", leaves the old one as it was and gives false.
bool finishBulletin(ReplacementFile& bulletin, const std::string& name);

// Bytes as they stand.
void putBytes(ReplacementFile& bulletin, std::string_view bytes);

// The colour codes of the four roles, in the order of the colour scheme:
// FRAME, TITLE1, TITLE2, USERS.
using RoleCodes = std::array<std::string_view, 4>;

// How a rendering writes runs of one character.
enum class Runs { WrittenOut, RepeatCodes };

// One line of the grid and its CR LF. With codes, each role's code goes in
// front of the pieces it colours: at the line's first coloured piece and
// wherever the role changes, so that every line states its own colours.
void putLine(ReplacementFile& bulletin, std::span<const Piece> line, const RoleCodes* codes = nullptr,
             Runs runs = Runs::WrittenOut);

}  // namespace brennik
