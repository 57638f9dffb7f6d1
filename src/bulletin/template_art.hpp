// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/records.hpp"

namespace brennik {

// A template is the SysOp's own art, whose fields a run fills with its
// rankings: "@" CODE [":" WIDTH] "@", CODE one of C, D or U (callers,
// downloaders, uploaders) with a rank of two digits, 01 to 99, and N (the
// name) or V (the count), or TITLE, DATE, PERIOD or FROM. A field takes
// exactly WIDTH columns (1 to 80), or without a width as many as it is long,
// so that the art around it does not move. "@@" stands for one "@".
// Everything else is copied as it stands, codes included: no byte of an ANSI
// escape sequence or an AVATAR code is ever taken for a field.

// How a template's codes are read: plain code page 437 or ANSI, or AVATAR,
// whose codes carry argument bytes of any value (a colour, a count).
enum class ArtKind { Text, Avatar };

// By the template's name, as the bulletins are named: ".BBS", in any case,
// is AVATAR art; anything else plain or ANSI.
ArtKind artKindOf(std::string_view name);

inline constexpr unsigned kWidestField = 80;
inline constexpr unsigned kHighestFieldRank = 99;

enum class FieldKind { Name, Count, Title, Date, Period, From };

struct TemplateField {
    FieldKind kind = FieldKind::Title;
    Category category = Category::Callers;  // of a Name or Count
    unsigned rank = 0;                      // of a Name or Count: 1 to 99
    unsigned width = 0;                     // the columns it is replaced by: 1 to 80
};

// What a template is read as, piece after piece.
enum class PieceKind {
    Text,    // bytes copied as they stand: no code among them, and an "@" only where it starts nothing
    Code,    // an ANSI escape sequence or an AVATAR code, whole or cut by the end of the file
    Field,   // a field, replaced by its columns
    At,      // "@@", one "@"
    Unread,  // the "@" of what looks like a field and is none, copied as it stands
};

// Why what looks like a field is none: a code that is no field's, a width
// outside 1 to 80, or the end of the file before its closing "@".
enum class FieldFault { Unknown, Width, Cut };

struct ArtPiece {
    PieceKind kind = PieceKind::Text;
    std::string_view bytes;  // the piece as the template holds it; of an Unread, its "@" alone
    std::string_view written;  // of a Field or Unread: the field as written, "@C01N:20@"
    TemplateField field;       // of a Field
    FieldFault fault = FieldFault::Unknown;  // of an Unread
};

// A template read from its first byte. The bytes must outlive the reader.
struct ArtReader {
    std::string_view art;
    ArtKind kind = ArtKind::Text;
    std::size_t at = 0;
};

ArtReader readArt(std::span<const std::uint8_t> art, ArtKind kind);

// The next piece, or nothing at the end. Pieces follow one another without
// a gap: their bytes, put together, are the template.
std::optional<ArtPiece> nextArtPiece(ArtReader& reader);

// What a check tells of a template: each field it does not understand, a
// rank beyond the users the run lists (listLength), and, where the columns
// can be counted (plain and ANSI art), a field that runs past column 80 of
// its line, counted as a caller's terminal draws the filled template. Lines
// are counted by line feeds, from 1; in the order of the template.
struct ArtFinding {
    std::uint32_t line = 0;
    std::string text;
};
std::vector<ArtFinding> checkArt(std::span<const std::uint8_t> art, ArtKind kind, unsigned listLength);

}  // namespace brennik
