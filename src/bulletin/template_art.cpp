// SPDX-License-Identifier: MIT
// The one reader of a template: its bytes as pieces, the fields among them
// told from the art around them, and the codes of the art passed over whole,
// so that the bytes of a colour or a cursor move are never taken for a
// field. A check reads the same pieces and counts their columns as a
// caller's terminal draws them.

#include "bulletin/template_art.hpp"

#include <algorithm>
#include <array>

#include "config/control_notes.hpp"
#include "platform/ascii_case.hpp"

namespace brennik {

namespace {

// The letter a field of a ranking begins with, by Category.
struct RankedCode {
    char letter;
    Category category;
};
constexpr std::array<RankedCode, 3> kRankedCodes = {
    {{'C', Category::Callers}, {'D', Category::Downloaders}, {'U', Category::Uploaders}}};

struct NamedCode {
    std::string_view code;
    FieldKind kind;
};
constexpr std::array<NamedCode, 4> kNamedCodes = {
    {{"TITLE", FieldKind::Title}, {"DATE", FieldKind::Date}, {"PERIOD", FieldKind::Period}, {"FROM", FieldKind::From}}};

// The codes alone, for a check to find the one a slip of typing meant.
constexpr std::array<std::string_view, kNamedCodes.size()> kNamedCodeNames = [] {
    std::array<std::string_view, kNamedCodes.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kNamedCodes[i].code;
    return names;
}();

// What lies between a field's "@"s is this long at most ("PERIOD:80" is 9),
// so that a word between two "@"s of the art is soon passed over.
constexpr std::size_t kLongestBody = 16;

// The columns a check counts to: an 80-column terminal's.
constexpr unsigned kLastColumn = 80;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isBodyCharacter(char c) { return isLetter(c) || isDigit(c) || c == ':'; }
std::uint8_t byteOf(char c) { return static_cast<std::uint8_t>(c); }

std::optional<TemplateField> fieldOfCode(std::string_view code) {
    for (const NamedCode& named : kNamedCodes)
        if (code == named.code) return TemplateField{named.kind, Category::Callers, 0, 0};
    if (code.size() != 4 || !isDigit(code[1]) || !isDigit(code[2]) || (code[3] != 'N' && code[3] != 'V'))
        return std::nullopt;
    auto ranked = std::find_if(kRankedCodes.begin(), kRankedCodes.end(),
                               [&](const RankedCode& r) { return r.letter == code[0]; });
    unsigned rank = static_cast<unsigned>(code[1] - '0') * 10 + static_cast<unsigned>(code[2] - '0');
    if (ranked == kRankedCodes.end() || rank < 1) return std::nullopt;
    return TemplateField{code[3] == 'N' ? FieldKind::Name : FieldKind::Count, ranked->category, rank, 0};
}

// What lies between the "@"s of a field: the field, or why it is none.
struct Parsed {
    std::optional<TemplateField> field;
    FieldFault fault = FieldFault::Unknown;
};

Parsed parseBody(std::string_view body) {
    std::size_t colon = body.find(':');
    std::optional<TemplateField> field = fieldOfCode(body.substr(0, colon));
    if (!field) return {};
    if (colon == std::string_view::npos) {
        field->width = static_cast<unsigned>(body.size() + 2);
        return {field};
    }
    std::string_view digits = body.substr(colon + 1);
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), isDigit)) return {};
    unsigned width = 0;
    for (char c : digits) width = width * 10 + static_cast<unsigned>(c - '0');
    if (width < 1 || width > kWidestField) return {std::nullopt, FieldFault::Width};
    field->width = width;
    return {field};
}

// An ANSI escape sequence: ESC "[", parameter and intermediate bytes, and a
// final byte; or ESC, intermediate bytes and a final byte. A byte that no
// sequence holds ends it early, and so does the end of the file.
std::size_t escapeLength(std::string_view art, std::size_t at) {
    std::size_t end = at + 1;
    bool control = end < art.size() && art[end] == '[';
    if (control) ++end;
    for (; end < art.size(); ++end) {
        std::uint8_t b = byteOf(art[end]);
        bool final = control ? (b >= 0x40 && b <= 0x7E) : (b >= 0x30 && b <= 0x7E);
        if (final) return end + 1 - at;
        bool inner = control ? (b >= 0x20 && b <= 0x3F) : (b >= 0x20 && b <= 0x2F);
        if (!inner) break;
    }
    return end - at;
}

// The length of the code that starts at a byte; 0 where none does. AVATAR
// codes (level 0): ^V ^A and an attribute, ^V ^H and a row and a column,
// ^V and another command, ^Y and a character and a count.
std::size_t codeLength(const ArtReader& reader, std::size_t at) {
    std::uint8_t b = byteOf(reader.art[at]);
    std::size_t length = 0;
    if (b == 0x1B) return escapeLength(reader.art, at);
    if (reader.kind != ArtKind::Avatar) return 0;
    if (b == 0x19) length = 3;
    if (b == 0x16) {
        std::uint8_t command = at + 1 < reader.art.size() ? byteOf(reader.art[at + 1]) : 0;
        length = command == 0x01 ? 3 : command == 0x08 ? 4 : 2;
    }
    return std::min(length, reader.art.size() - at);
}

ArtPiece piece(PieceKind kind, std::string_view bytes) {
    ArtPiece p;
    p.kind = kind;
    p.bytes = bytes;
    return p;
}

// The piece at an "@".
ArtPiece atSign(ArtReader& reader) {
    std::string_view art = reader.art;
    std::size_t start = reader.at;
    std::size_t end = start + 1;
    while (end < art.size() && end - start - 1 <= kLongestBody && isBodyCharacter(art[end])) ++end;
    std::string_view body = art.substr(start + 1, end - start - 1);
    bool closed = end < art.size() && art[end] == '@';
    bool cut = end == art.size() && !body.empty();
    ArtPiece p = piece(PieceKind::Text, art.substr(start, 1));
    if (closed && body.empty()) {
        p = piece(PieceKind::At, art.substr(start, 2));
    } else if (closed && body.size() <= kLongestBody) {
        Parsed parsed = parseBody(body);
        std::string_view written = art.substr(start, end + 1 - start);
        if (parsed.field) {
            p = piece(PieceKind::Field, written);
            p.field = *parsed.field;
            p.written = written;
        } else if (isLetter(body.front())) {
            p.kind = PieceKind::Unread;
            p.fault = parsed.fault;
            p.written = written;
        }
    } else if (cut && body.size() <= kLongestBody && isLetter(body.front())) {
        p.kind = PieceKind::Unread;
        p.fault = FieldFault::Cut;
        p.written = art.substr(start);
    }
    reader.at += p.bytes.size();
    return p;
}

}  // namespace

ArtKind artKindOf(std::string_view name) {
    return name.size() >= 4 && equalIgnoringCase(name.substr(name.size() - 4), ".BBS") ? ArtKind::Avatar
                                                                                       : ArtKind::Text;
}

ArtReader readArt(std::span<const std::uint8_t> art, ArtKind kind) {
    return ArtReader{std::string_view(reinterpret_cast<const char*>(art.data()), art.size()), kind, 0};
}

std::optional<ArtPiece> nextArtPiece(ArtReader& reader) {
    std::string_view art = reader.art;
    std::size_t start = reader.at;
    if (start >= art.size()) return std::nullopt;
    if (art[start] == '@') return atSign(reader);
    if (std::size_t code = codeLength(reader, start)) {
        reader.at += code;
        return piece(PieceKind::Code, art.substr(start, code));
    }
    std::size_t end = start + 1;
    while (end < art.size() && art[end] != '@' && codeLength(reader, end) == 0) ++end;
    reader.at = end;
    return piece(PieceKind::Text, art.substr(start, end - start));
}

namespace {

// Where a caller's terminal would draw next: the line of the template, and
// the column, from 1.
struct Cursor {
    std::uint32_t line = 1;
    unsigned long column = 1;
    unsigned long saved = 1;
};

// Columns are counted no further than this, whatever a cursor move asks.
constexpr unsigned long kFarthestColumn = 1000;

void moveTo(Cursor& cursor, unsigned long column) { cursor.column = std::clamp(column, 1ul, kFarthestColumn); }

void drawText(Cursor& cursor, std::string_view text, bool counted) {
    for (char c : text) {
        if (c == '\n') {
            ++cursor.line;
            cursor.column = 1;
        }
        if (!counted) continue;
        std::uint8_t b = byteOf(c);
        if (c == '\r' || c == '\f') moveTo(cursor, 1);
        else if (c == '\t') moveTo(cursor, (cursor.column - 1) / 8 * 8 + 9);
        else if (c == '\b') moveTo(cursor, cursor.column - 1);
        else if (b >= 0x20 && b != 0x7F) moveTo(cursor, cursor.column + 1);
    }
}

// The cursor moves of an ANSI sequence that change the column: forward,
// back, to a column, to a row and column, and the saved position.
void drawCode(Cursor& cursor, std::string_view code) {
    if (code.size() < 3 || code[1] != '[') return;
    std::array<unsigned long, 2> numbers{};
    std::size_t given = 0;
    for (char c : code.substr(2, code.size() - 3)) {
        if (isDigit(c) && given < numbers.size())
            numbers[given] = std::min(numbers[given] * 10 + static_cast<unsigned long>(c - '0'), kFarthestColumn);
        else if (c == ';') ++given;
    }
    unsigned long first = std::max(numbers[0], 1ul), second = std::max(numbers[1], 1ul);
    switch (code.back()) {
        case 'C': moveTo(cursor, cursor.column + first); break;
        case 'D': moveTo(cursor, cursor.column > first ? cursor.column - first : 1); break;
        case 'G': moveTo(cursor, first); break;
        case 'H':
        case 'f': moveTo(cursor, second); break;
        case 's': cursor.saved = cursor.column; break;
        case 'u': cursor.column = cursor.saved; break;
        default: break;
    }
}

std::string quotedField(std::string_view written) { return "\"" + std::string(written) + "\""; }

// A field written with a slip: in lower case, or a name a letter off.
std::string meantField(std::string_view written) {
    std::string body = upperAscii(written.substr(1, written.size() - 2));
    if (parseBody(body).field) return " (did you mean \"@" + body + "@\"?)";
    std::size_t colon = body.find(':');
    if (auto nearest = nearestWord(std::string_view(body).substr(0, colon), kNamedCodeNames)) {
        std::string width = colon == std::string::npos ? "" : body.substr(colon);
        if (parseBody(std::string(*nearest) + width).field)
            return " (did you mean \"@" + std::string(*nearest) + width + "@\"?)";
    }
    return "";
}

std::string unreadText(const ArtPiece& piece) {
    std::string field = quotedField(piece.written);
    switch (piece.fault) {
        case FieldFault::Width: {
            std::string_view written = piece.written;
            std::string_view width = written.substr(written.find(':') + 1);
            width.remove_suffix(1);
            return "field " + field + ": width " + std::string(width) + " is not 1 to " +
                   std::to_string(kWidestField) + ", copied as it stands";
        }
        case FieldFault::Cut: return "field " + field + " cut short by the end of the file, copied as it stands";
        case FieldFault::Unknown:
        default: break;
    }
    return "unknown field " + field + ", copied as it stands" + meantField(piece.written);
}

bool ranked(const TemplateField& field) { return field.kind == FieldKind::Name || field.kind == FieldKind::Count; }

}  // namespace

std::vector<ArtFinding> checkArt(std::span<const std::uint8_t> art, ArtKind kind, unsigned listLength) {
    std::vector<ArtFinding> findings;
    ArtReader reader = readArt(art, kind);
    const bool counted = kind == ArtKind::Text;
    Cursor cursor;
    while (auto p = nextArtPiece(reader)) {
        switch (p->kind) {
            case PieceKind::Text: drawText(cursor, p->bytes, counted); break;
            case PieceKind::Code:
                if (counted) drawCode(cursor, p->bytes);
                break;
            case PieceKind::At: drawText(cursor, "@", counted); break;
            case PieceKind::Unread:
                findings.push_back({cursor.line, unreadText(*p)});
                drawText(cursor, p->bytes, counted);
                break;
            case PieceKind::Field:
            default: {
                const TemplateField& field = p->field;
                std::string name = quotedField(p->written);
                if (ranked(field) && field.rank > listLength)
                    findings.push_back({cursor.line, "field " + name + ": the run lists " + std::to_string(listLength) +
                                                         " users (-U), rank " + std::to_string(field.rank) +
                                                         " stays blank"});
                unsigned long last = cursor.column + field.width - 1;
                if (counted && last > kLastColumn)
                    findings.push_back({cursor.line, "field " + name + " runs to column " + std::to_string(last) +
                                                         ", past column " + std::to_string(kLastColumn)});
                if (counted) moveTo(cursor, cursor.column + field.width);
                break;
            }
        }
    }
    return findings;
}

}  // namespace brennik
