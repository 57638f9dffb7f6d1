// What the three bulletin writers share about their files: the case-insensitive
// lookup of the destination, atomic replacement, the encoding of the grid's
// pieces, and the two messages that skip a bulletin without ending the run.

#include "bulletin/bulletin_file.hpp"

#include <optional>

#include "config/colour_scheme.hpp"
#include "core/failure.hpp"
#include "platform/file_lookup.hpp"
#include "platform/standard_output.hpp"

namespace brennik {

// A piece's role is its index among the scheme's foreground roles.
static_assert(static_cast<std::size_t>(PieceRole::Frame) == static_cast<std::size_t>(ColourRole::Frame) &&
              static_cast<std::size_t>(PieceRole::Title1) == static_cast<std::size_t>(ColourRole::Title1) &&
              static_cast<std::size_t>(PieceRole::Title2) == static_cast<std::size_t>(ColourRole::Title2) &&
              static_cast<std::size_t>(PieceRole::Users) == static_cast<std::size_t>(ColourRole::Users));

bool openBulletin(ReplacementFile& bulletin, const std::string& name) {
    if (openReplacement(bulletin, resolvePath(name))) return true;
    writeStandardOutput(fileMessage(FileLead::OpenError, name));
    return false;
}

bool finishBulletin(ReplacementFile& bulletin, const std::string& name) {
    if (commitReplacement(bulletin)) return true;
    writeStandardOutput(fileMessage(FileLead::WriteError, name));
    return false;
}

void putBytes(ReplacementFile& bulletin, std::string_view bytes) { append(bulletin.writer, bytes); }

void putLine(ReplacementFile& bulletin, std::span<const Piece> line, const RoleCodes* codes, Runs runs) {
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
