// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bulletin/bulletin_grid.hpp"
#include "core/failure.hpp"
#include "platform/replacement_file.hpp"

namespace brennik {

// The three renderings, in the order they are written.
enum class Rendering { Plain, Ansi, Avatar };

// The bulletin's file name: the base name and the rendering's extension.
std::string bulletinName(std::string_view baseName, Rendering rendering);

// A control file that another account could change steers bulletins only
// inside the board: a place outside the board directory (an absolute PATH
// elsewhere, ".." above it, a link out of it) may take a bulletin only when
// the control file is trusted. Decided by the directory the place actually
// lies in, not by the name that led there.
bool mayPublishAt(const Place& place, const File& board, bool trustedControlFile);

// Where each rendering goes, by Rendering; nothing where its directory cannot
// be reached (missing, or behind a link that is not the running user's or
// root's) or where the control file may not put it (kUntrustedControlFile).
// Found once, before the ranking, so that the run knows every place it will
// write.
struct BulletinPlaces {
    std::array<std::optional<Place>, 3> of;
    std::array<int, 3> error{};  // why a place could not be found (errno)
};
BulletinPlaces findBulletinPlaces(std::string_view baseName, const File& board, bool trustedControlFile);

// Where another file that the control file names is published, found as a
// bulletin's place is; nothing, with the cause in error (errno, or
// kUntrustedControlFile), where it cannot be.
std::optional<Place> findPublishingPlace(std::string_view name, const File& board, bool trustedControlFile, int& error);

// Where the rankings' JSON file goes, found as a bulletin's place is: the
// control file names it as it names the bulletins. Nothing is wanted where
// the name is empty.
struct JsonPlace {
    bool wanted = false;
    std::string name;
    std::optional<Place> of;
    int error = 0;  // why the place could not be found (errno)
};
JsonPlace findJsonPlace(std::string_view name, const File& board, bool trustedControlFile);

// A bulletin being made: its file name and its new file. All three are opened
// before the first is written, so that the run can give up opening files for
// writing before it writes any.
struct Bulletin {
    std::string name;
    ReplacementFile file;
    bool opened = false;
    int openError = 0;
    std::optional<Failure> failure;  // what is to be told of it, once its writer has run
};

// Opens the new file of a bulletin at its place (nothing: the place could not
// be found, for that cause); a failure is told when the bulletin's turn comes.
void openBulletin(Bulletin& bulletin, const std::optional<Place>& place, int placeError, std::string name);

// The bulletin's turn: false, with "Open error on %s." as its failure, when
// it could not be opened; that bulletin is skipped and the run goes on.
bool startBulletin(Bulletin& bulletin);

// Puts the finished bulletin in place of the old one, or leaves the old one as
// it was, gives false and has "Write Error on %s." as its failure.
bool finishBulletin(Bulletin& bulletin);

// Bytes as they stand.
void putBytes(Bulletin& bulletin, std::string_view bytes);

// The colour codes of the four roles, in the order of the colour scheme:
// FRAME, TITLE1, TITLE2, USERS.
using RoleCodes = std::array<std::string_view, 4>;

// How a rendering writes runs of one character.
enum class Runs { WrittenOut, RepeatCodes };

// One line of the grid and its CR LF. With codes, each role's code goes in
// front of the pieces it colours: at the line's first coloured piece and
// wherever the role changes, so that every line states its own colours.
void putLine(Bulletin& bulletin, std::span<const Piece> line, const RoleCodes* codes = nullptr,
             Runs runs = Runs::WrittenOut);

}  // namespace brennik
