// SPDX-License-Identifier: MIT
// What the three bulletin writers share about their files: the case-insensitive
// lookup of the destination, atomic replacement, the encoding of the grid's
// pieces, and the two messages that skip a bulletin without ending the run.

#include "bulletin/bulletin_file.hpp"

#include <cerrno>
#include <optional>

#include "config/colour_scheme.hpp"
#include "core/failure.hpp"
#include "platform/error_text.hpp"

namespace brennik {

// A piece's role is its index among the scheme's foreground roles.
static_assert(static_cast<std::size_t>(PieceRole::Frame) == static_cast<std::size_t>(ColourRole::Frame) &&
              static_cast<std::size_t>(PieceRole::Title1) == static_cast<std::size_t>(ColourRole::Title1) &&
              static_cast<std::size_t>(PieceRole::Title2) == static_cast<std::size_t>(ColourRole::Title2) &&
              static_cast<std::size_t>(PieceRole::Users) == static_cast<std::size_t>(ColourRole::Users));

namespace {

constexpr std::array<std::string_view, 3> kExtensions = {".ASC", ".ANS", ".BBS"};

}  // namespace

std::string bulletinName(std::string_view baseName, Rendering rendering) {
    return std::string(baseName) + std::string(kExtensions[static_cast<std::size_t>(rendering)]);
}

bool mayPublishAt(const Place& place, const File& board, bool trustedControlFile) {
    return trustedControlFile || liesWithin(place, board);
}

namespace {

// Where a file the control file names is published: its place, or nothing
// and why (errno, or the control file's trust).
std::optional<Place> publishingPlace(std::string_view name, const File& board, bool trustedControlFile, int& error) {
    std::optional<Place> place = resolvePlace(board, name, LastPart::Replace);
    if (!place) {
        error = errno;
    } else if (!mayPublishAt(*place, board, trustedControlFile)) {
        place.reset();
        error = kUntrustedControlFile;
    }
    return place;
}

}  // namespace

std::optional<Place> findPublishingPlace(std::string_view name, const File& board, bool trustedControlFile, int& error) {
    return publishingPlace(name, board, trustedControlFile, error);
}

BulletinPlaces findBulletinPlaces(std::string_view baseName, const File& board, bool trustedControlFile) {
    BulletinPlaces places;
    for (Rendering rendering : {Rendering::Plain, Rendering::Ansi, Rendering::Avatar}) {
        std::size_t at = static_cast<std::size_t>(rendering);
        places.of[at] =
            publishingPlace(bulletinName(baseName, rendering), board, trustedControlFile, places.error[at]);
    }
    return places;
}

JsonPlace findJsonPlace(std::string_view name, const File& board, bool trustedControlFile) {
    JsonPlace place;
    place.wanted = !name.empty();
    place.name = name;
    if (place.wanted) place.of = publishingPlace(name, board, trustedControlFile, place.error);
    return place;
}

void openBulletin(Bulletin& bulletin, const std::optional<Place>& place, int placeError, std::string name) {
    bulletin.name = std::move(name);
    bulletin.opened = place && openReplacement(bulletin.file, *place);
    if (!bulletin.opened) bulletin.openError = place ? bulletin.file.error : placeError;
}

bool startBulletin(Bulletin& bulletin) {
    if (bulletin.opened) return true;
    bulletin.failure = fileFailure(FileLead::OpenError, bulletin.name, errorText(bulletin.openError));
    return false;
}

bool finishBulletin(Bulletin& bulletin) {
    if (commitReplacement(bulletin.file)) return true;
    bulletin.failure = fileFailure(FileLead::WriteError, bulletin.name, errorText(bulletin.file.error));
    return false;
}

void putBytes(Bulletin& bulletin, std::string_view bytes) { append(bulletin.file.writer, bytes); }

void putLine(Bulletin& bulletin, std::span<const Piece> line, const RoleCodes* codes, Runs runs) {
    std::optional<PieceRole> inForce;
    for (const Piece& piece : line) {
        if (codes != nullptr && piece.role != PieceRole::Kept && piece.role != inForce) {
            putBytes(bulletin, (*codes)[static_cast<std::size_t>(piece.role)]);
            inForce = piece.role;
        }
        if (piece.count == 0) {
            putBytes(bulletin, piece.text);
        } else if (runs == Runs::RepeatCodes) {
            const char repeat[] = {'\x19', piece.fill, static_cast<char>(piece.count)};
            putBytes(bulletin, std::string_view(repeat, sizeof repeat));
        } else {
            std::array<char, 255> characters;
            characters.fill(piece.fill);
            putBytes(bulletin, std::string_view(characters.data(), piece.count));
        }
    }
    putBytes(bulletin, "\r\n");
}

}  // namespace brennik
