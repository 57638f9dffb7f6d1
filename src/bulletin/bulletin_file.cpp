// SPDX-License-Identifier: MIT
// What the run's writers share about their outputs: a bulletin's file name,
// the bytes put into an output's new file (the JSON file and the templates'
// bulletins take them too), and the encoding of the grid's pieces, with or
// without colour codes and repeat codes, into a file or, for the page's art,
// into text.

#include "bulletin/bulletin_file.hpp"

#include <optional>

#include "config/colour_scheme.hpp"

namespace brennik {

// A piece's role is its index among the scheme's foreground roles.
static_assert(static_cast<std::size_t>(PieceRole::Frame) == static_cast<std::size_t>(ColourRole::Frame) &&
              static_cast<std::size_t>(PieceRole::Title1) == static_cast<std::size_t>(ColourRole::Title1) &&
              static_cast<std::size_t>(PieceRole::Title2) == static_cast<std::size_t>(ColourRole::Title2) &&
              static_cast<std::size_t>(PieceRole::Users) == static_cast<std::size_t>(ColourRole::Users));

namespace {

// Indexed by the value of Rendering, so the order here must follow the enumeration:
// Rendering::Ansi is 1 and picks ".ANS".
constexpr std::array<std::string_view, 3> kExtensions = {".ASC", ".ANS", ".BBS"};

}  // namespace

std::string bulletinName(std::string_view baseName, Rendering rendering) {
    return std::string(baseName) + std::string(kExtensions[static_cast<std::size_t>(rendering)]);
}

void putBytes(RunFile& output, std::string_view bytes) { append(output.file.writer, bytes); }

namespace {

// The encoding of a line, the one of every rendering, into whatever takes its bytes.
template <typename Put>
void encodeLine(const Put& put, std::span<const Piece> line, const RoleCodes* codes, Runs runs) {
    std::optional<PieceRole> inForce;
    for (const Piece& piece : line) {
        if (codes != nullptr && piece.role != PieceRole::Kept && piece.role != inForce) {
            put((*codes)[static_cast<std::size_t>(piece.role)]);
            inForce = piece.role;
        }
        if (piece.count == 0) {
            put(piece.text);
        } else if (runs == Runs::RepeatCodes) {
            const char repeat[] = {'\x19', piece.fill, static_cast<char>(piece.count)};
            put(std::string_view(repeat, sizeof repeat));
        } else {
            std::array<char, 255> characters;
            characters.fill(piece.fill);
            put(std::string_view(characters.data(), piece.count));
        }
    }
    put("\r\n");
}

}  // namespace

void putLine(RunFile& bulletin, std::span<const Piece> line, const RoleCodes* codes, Runs runs) {
    encodeLine([&bulletin](std::string_view bytes) { putBytes(bulletin, bytes); }, line, codes, runs);
}

void appendLine(std::string& text, std::span<const Piece> line, const RoleCodes* codes, Runs runs) {
    encodeLine([&text](std::string_view bytes) { text += bytes; }, line, codes, runs);
}

}  // namespace brennik
