// SPDX-License-Identifier: MIT
// The reading of the three bulletin formats into tokens, so that the terminal
// and the web page obey exactly the same things and nothing else: a bulletin
// file cannot send the SysOp's terminal a query, a title, a mode change or a
// string. Tokens are handed out one at a time as they are read, never
// gathered, so that a repeat code's 255 characters cost nothing until drawn.

#include "bulletin/page/bulletin_tokens.hpp"

namespace brennik::page {

namespace {

constexpr std::uint8_t kEscape = 0x1B;

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Token token(TokenKind kind, std::uint8_t byte = 0, std::string_view code = {}) { return Token{kind, byte, code}; }

// A CSI sequence as ECMA-48 has it: ESC "[", parameter bytes, intermediate
// bytes, one final byte. Gives its length, or 0 when it is cut short or
// malformed (then its bytes are shown as characters).
std::size_t csiLength(std::span<const std::uint8_t> content, std::size_t at) {
    if (at + 1 >= content.size() || content[at] != kEscape || content[at + 1] != '[') return 0;
    std::size_t i = at + 2;
    while (i < content.size() && content[i] >= 0x30 && content[i] <= 0x3F) ++i;
    while (i < content.size() && content[i] >= 0x20 && content[i] <= 0x2F) ++i;
    if (i < content.size() && content[i] >= 0x40 && content[i] <= 0x7E) return i - at + 1;
    return 0;
}

// What a CSI sequence is: kept (colours, cursor, erasing) or dropped.
std::optional<Token> classifyCsi(std::string_view code) {
    std::string_view parameters = code.substr(2, code.size() - 3);
    char final = code.back();
    for (char c : parameters)
        if (!((c >= '0' && c <= '9') || c == ';')) return std::nullopt;  // private or intermediate bytes
    if (final == 'm') return token(TokenKind::Sgr, 0, code);
    if (final == 'J') {
        if (parameters == "2") return token(TokenKind::ClearScreen, 0, code);
        if (parameters.empty() || parameters == "0" || parameters == "1")
            return token(TokenKind::CursorControl, 0, code);
        return std::nullopt;  // 3: the terminal's scrollback
    }
    if (final == 'K') {
        if (parameters.empty() || parameters == "0" || parameters == "1" || parameters == "2")
            return token(TokenKind::CursorControl, 0, code);
        return std::nullopt;
    }
    if (std::string_view("HfABCDsu").find(final) != std::string_view::npos)
        return token(TokenKind::CursorControl, 0, code);
    return std::nullopt;
}

// The end of an escape string (OSC, DCS, SOS, PM, APC) that starts at `at`:
// past its BEL or ESC "\", or the end of the file.
std::size_t stringEnd(std::span<const std::uint8_t> content, std::size_t at) {
    for (std::size_t i = at + 2; i < content.size(); ++i) {
        if (content[i] == 0x07) return i + 1;
        if (content[i] == kEscape && i + 1 < content.size() && content[i + 1] == '\\') return i + 2;
    }
    return content.size();
}

Token plainByte(std::uint8_t byte) {
    if (byte == '\r') return token(TokenKind::CarriageReturn);
    if (byte == '\n') return token(TokenKind::LineFeed);
    return token(TokenKind::Character, byte);
}

}  // namespace

Format formatFor(std::string_view fileName, std::span<const std::uint8_t> content) {
    auto endsWith = [&](std::string_view extension) {
        if (fileName.size() < extension.size()) return false;
        std::string_view tail = fileName.substr(fileName.size() - extension.size());
        for (std::size_t i = 0; i < tail.size(); ++i)
            if ((tail[i] | 0x20) != (extension[i] | 0x20)) return false;
        return true;
    };
    if (endsWith(".ANS")) return Format::Ansi;
    if (endsWith(".BBS")) return Format::Avatar;
    if (endsWith(".ASC")) return Format::Plain;
    if (!content.empty() && content[0] == 0x0C) return Format::Avatar;
    for (std::size_t i = 0; i < content.size(); ++i)
        if (csiLength(content, i) > 0) return Format::Ansi;
    return Format::Plain;
}

TokenReader readTokens(std::span<const std::uint8_t> content, Format format) {
    TokenReader reader;
    reader.content = content;
    reader.format = format;
    return reader;
}

std::optional<Token> nextToken(TokenReader& reader) {
    if (reader.repeatsLeft > 0) {
        --reader.repeatsLeft;
        return plainByte(reader.repeated);
    }
    std::span<const std::uint8_t> content = reader.content;
    while (reader.at < content.size()) {
        std::size_t i = reader.at;
        std::uint8_t byte = content[i];
        if (reader.format == Format::Ansi && byte == kEscape && i + 1 < content.size()) {
            std::uint8_t next = content[i + 1];
            if (std::size_t length = csiLength(content, i)) {
                reader.at = i + length;
                if (auto kept = classifyCsi(textOf(content.subspan(i, length)))) return kept;
                continue;
            }
            if (next == 'P' || next == 'X' || next == ']' || next == '^' || next == '_') {
                reader.at = stringEnd(content, i);
                continue;
            }
            if (next >= 0x40 && next <= 0x5F && next != '[') {
                reader.at = i + 2;  // another C1 control in its 7-bit form
                continue;
            }
        } else if (reader.format == Format::Avatar) {
            if (byte == 0x0C) {
                reader.at = i + 1;
                return token(TokenKind::ClearScreen);
            }
            if (byte == 0x16 && i + 2 < content.size() && content[i + 1] == 0x01) {
                reader.at = i + 3;
                return token(TokenKind::PcAttribute, content[i + 2]);
            }
            if (byte == 0x19 && i + 2 < content.size()) {
                reader.at = i + 3;
                if (content[i + 2] == 0) continue;
                reader.repeated = content[i + 1];
                reader.repeatsLeft = content[i + 2] - 1u;
                return plainByte(reader.repeated);
            }
        }
        reader.at = i + 1;
        return plainByte(byte);
    }
    return std::nullopt;
}

}  // namespace brennik::page
